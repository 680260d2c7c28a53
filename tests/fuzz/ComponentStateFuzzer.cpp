// Restores mutated real component states in the built VST3 bundle through our test host, as a
// DAW restores a project: IComponent::setState, then the edit controller's setComponentState,
// then a save and an audio block. Inputs run in batches, each batch in a child process that loads
// the bundle afresh, so that a crash or a hang (an input that runs longer than a few seconds) ends
// only the child. The parent then writes the input that ended it to the findings folder. No
// sanitizer is needed to see either.
//
//   component_state_fuzzer <bundle> <seconds> <findings folder>
//       fuzzes for that long; prints executions and findings; exits 1 when anything was found
//   component_state_fuzzer <bundle> --replay <file>...
//       restores each file once; a crash or hang shows as the process's own

#include "PluginLoading.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr int inputsPerBatch = 2000;
constexpr unsigned hangSeconds = 5;
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Counters that a batch's child process updates for its parent.
struct Progress
{
    std::atomic<long long> executions;
    std::atomic<int> currentInput;
};

std::unique_ptr<juce::AudioPluginInstance> loadBundle (const juce::String& bundle)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = kestrova::loadPlugin (format, bundle, sampleRate, blockSize, error);

    if (instance == nullptr)
    {
        std::cerr << error << '\n';
        std::exit (2);
    }

    instance->enableAllBuses();
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

// The host's own blob, as JUCE's VST3 hosting writes it, around a component state.
juce::MemoryBlock hostBlob (const Bytes& componentState)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")
        ->addTextElement (juce::MemoryBlock (componentState.data(), componentState.size()).toBase64Encoding());
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (state, blob);
    return blob;
}

Bytes componentStateOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock blob;
    instance.getStateInformation (blob);
    juce::MemoryBlock bytes;

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize())))
        if (const auto* component = xml->getChildByName ("IComponent"))
            bytes.fromBase64Encoding (component->getAllSubText());

    return { bytes.begin(), bytes.end() };
}

void runBlock (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int i = 0; i < blockSize; ++i)
        for (int channel = 0; channel < 2; ++channel)
            buffer.setSample (channel, i, i % 64 == 0 ? 0.9f : 0.01f);

    instance.processBlock (buffer, midi);
}

// One input as a DAW restores it, then a save and an audio block.
void restore (juce::AudioPluginInstance& instance, const Bytes& componentState)
{
    const auto blob = hostBlob (componentState);
    instance.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    componentStateOf (instance);
    runBlock (instance);
}

void append (Bytes& bytes, const void* data, size_t size)
{
    const auto* begin = static_cast<const uint8_t*> (data);
    bytes.insert (bytes.end(), begin, begin + size);
}

void appendLittleEndian (Bytes& bytes, uint64_t value, int numBytes)
{
    for (int i = 0; i < numBytes; ++i)
        bytes.push_back (static_cast<uint8_t> (value >> (8 * i)));
}

// Real saves of the bundle (a fresh instance's; one with every parameter and the bypass set),
// and the other forms that the wrapper reads: the bank alone, the chunk alone, the processor's
// tree alone, and a ".vstpreset" file that holds the state.
std::vector<Bytes> makeSeeds (const juce::String& bundle)
{
    auto instance = loadBundle (bundle);
    std::vector<Bytes> seeds { componentStateOf (*instance) };

    for (auto* parameter : instance->getParameters())
        parameter->setValue (0.7f);

    runBlock (*instance);
    const auto set = componentStateOf (*instance);
    seeds.push_back (set);

    constexpr size_t chunkStart = 16 + 160;
    seeds.emplace_back (set.begin() + 16, set.end());
    seeds.emplace_back (set.begin() + chunkStart, set.end());

    const auto trailer = set.end() - 23;
    uint64_t privateSize = 0;
    std::memcpy (&privateSize, &*trailer, sizeof (privateSize));
    seeds.emplace_back (set.begin() + chunkStart, trailer - static_cast<long> (privateSize) - 8);

    Bytes preset;
    append (preset, "VST3", 4);
    appendLittleEndian (preset, 1, 4);
    preset.resize (48, '0');
    append (preset, set.data(), set.size());
    const auto listOffset = preset.size();
    append (preset, "List", 4);
    appendLittleEndian (preset, 1, 4);
    append (preset, "Comp", 4);
    appendLittleEndian (preset, 48, 8);
    appendLittleEndian (preset, set.size(), 8);
    for (int i = 0; i < 4; ++i)
        preset[static_cast<size_t> (40 + i)] = static_cast<uint8_t> (listOffset >> (8 * i));
    seeds.push_back (preset);

    return seeds;
}

// Values that framing and tree readers mishandle: sizes and counts at and beyond their ends.
constexpr uint64_t interestingValues[] {
    0, 1, 2, 4, 8, 15, 23, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
    0xFFFFFFFE, 0x7FFFFFFFFFFFFFFF, 0x8000000000000000, 0xFFFFFFFFFFFFFFFF
};

class Mutator
{
public:
    Mutator (const std::vector<Bytes>& seedsToUse, uint64_t seed) : seeds (seedsToUse), random (seed) {}

    Bytes next()
    {
        auto bytes = seeds[pick (seeds.size())];
        const auto count = 1 + pick (4);

        for (size_t i = 0; i < count; ++i)
            mutate (bytes);

        return bytes;
    }

private:
    size_t pick (size_t range) { return range == 0 ? 0 : static_cast<size_t> (random() % range); }

    // Offsets where the framing keeps sizes: the VstW header's, the bank's two, the private
    // data's size, or anywhere.
    size_t fieldOffset (const Bytes& bytes)
    {
        const size_t fields[] { 4, 16 + 4, 16 + 156, 156, bytes.size() >= 23 ? bytes.size() - 23 : 0, 40 };
        return pick (3) == 0 ? pick (bytes.size() + 1) : fields[pick (std::size (fields))];
    }

    void writeValue (Bytes& bytes, size_t offset, uint64_t value, int numBytes, bool bigEndian)
    {
        for (int i = 0; i < numBytes && offset + static_cast<size_t> (i) < bytes.size(); ++i)
        {
            const auto shift = 8 * (bigEndian ? numBytes - 1 - i : i);
            bytes[offset + static_cast<size_t> (i)] = static_cast<uint8_t> (value >> shift);
        }
    }

    uint64_t interesting (const Bytes& bytes)
    {
        switch (pick (3))
        {
            case 0:  return interestingValues[pick (std::size (interestingValues))];
            case 1:  return bytes.size() + pick (9) - 4;
            default: return random();
        }
    }

    void mutate (Bytes& bytes)
    {
        switch (pick (10))
        {
            case 0:
                if (! bytes.empty())
                    bytes[pick (bytes.size())] ^= static_cast<uint8_t> (1u << pick (8));
                break;
            case 1:
                if (! bytes.empty())
                    bytes[pick (bytes.size())] = static_cast<uint8_t> (interesting (bytes));
                break;
            case 2:
                writeValue (bytes, fieldOffset (bytes), interesting (bytes), 4, pick (2) == 0);
                break;
            case 3:
                writeValue (bytes, fieldOffset (bytes), interesting (bytes), 8, false);
                break;
            case 4:
                bytes.resize (pick (bytes.size() + 1));
                break;
            case 5:
            {
                // A compact integer with a huge or negative count, where a count may stand.
                const uint8_t count[] { 0x04, 0xFF, 0xFF, 0xFF, static_cast<uint8_t> (pick (2) == 0 ? 0x7F : 0xFF) };
                const auto at = pick (bytes.size() + 1);
                if (pick (2) == 0 && at + std::size (count) <= bytes.size())
                    std::copy (std::begin (count), std::end (count), bytes.begin() + static_cast<long> (at));
                else
                    bytes.insert (bytes.begin() + static_cast<long> (at), std::begin (count), std::end (count));
                break;
            }
            case 6:
            {
                const auto at = pick (bytes.size() + 1);
                const auto length = pick (std::min<size_t> (64, bytes.size() - at) + 1);
                bytes.erase (bytes.begin() + static_cast<long> (at), bytes.begin() + static_cast<long> (at + length));
                break;
            }
            case 7:
            {
                const auto at = pick (bytes.size() + 1);
                for (auto n = 1 + pick (16); n > 0; --n)
                    bytes.insert (bytes.begin() + static_cast<long> (at), static_cast<uint8_t> (random()));
                break;
            }
            case 8:
            {
                // A piece of another seed, spliced in.
                const auto& other = seeds[pick (seeds.size())];
                const auto from = pick (other.size() + 1);
                const auto length = pick (other.size() - from + 1);
                const auto at = pick (bytes.size() + 1);
                bytes.insert (bytes.begin() + static_cast<long> (at), other.begin() + static_cast<long> (from),
                              other.begin() + static_cast<long> (from + length));
                break;
            }
            default:
            {
                const char* magics[] { "VstW", "CcnK", "VST3", "FBCh", "List", "Comp" };
                const auto* magic = magics[pick (std::size (magics))];
                const auto at = pick (2) == 0 ? 0 : pick (bytes.size() + 1);
                bytes.resize (std::max (bytes.size(), at + 4));
                std::copy (magic, magic + 4, bytes.begin() + static_cast<long> (at));
                if (pick (4) == 0)
                    bytes.resize (at + 4);
                break;
            }
        }
    }

    const std::vector<Bytes>& seeds;
    std::mt19937_64 random;
};

uint64_t inputSeed (int batch, int input)
{
    return static_cast<uint64_t> (batch) * 1000003u + static_cast<uint64_t> (input);
}

Bytes inputOf (const std::vector<Bytes>& seeds, int batch, int input)
{
    return Mutator (seeds, inputSeed (batch, input)).next();
}

void runBatch (const juce::String& bundle, const std::vector<Bytes>& seeds, int batch, Progress& progress)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    auto instance = loadBundle (bundle);

    for (int input = 0; input < inputsPerBatch; ++input)
    {
        progress.currentInput = input;
        alarm (hangSeconds);
        restore (*instance, inputOf (seeds, batch, input));
        alarm (0);
        ++progress.executions;
    }

    instance->releaseResources();
}

// Runs work in a child process; returns its wait status, or kills it and returns -1 when it
// outlives the timeout.
template <typename Work>
int inChild (Work&& work, std::chrono::seconds timeout)
{
    const auto child = fork();

    if (child == 0)
    {
        work();
        std::fflush (stdout);
        _exit (0);
    }

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;

    while (waitpid (child, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill (child, SIGKILL);
            waitpid (child, &status, 0);
            return -1;
        }

        usleep (20000);
    }

    return status;
}

std::string describe (int status)
{
    if (status == -1)
        return "hang (batch timeout)";

    if (WIFSIGNALED (status))
        return WTERMSIG (status) == SIGALRM ? std::string ("hang") : std::string ("signal ") + strsignal (WTERMSIG (status));

    return "exit " + std::to_string (WEXITSTATUS (status));
}

bool failed (int status)
{
    return status == -1 || ! WIFEXITED (status) || WEXITSTATUS (status) != 0;
}

void writeFile (const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream (path, std::ios::binary).write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
}

Bytes readFile (const std::filesystem::path& path)
{
    std::ifstream file (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
}

int fuzz (const juce::String& bundle, int seconds, const std::filesystem::path& findings)
{
    std::filesystem::create_directories (findings);

    // The seeds come from a child too: the parent never starts JUCE's threads, so that it can fork.
    auto* progress = new (mmap (nullptr, sizeof (Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0)) Progress {};
    const auto seedFolder = findings / "seeds";
    std::filesystem::create_directories (seedFolder);

    const auto seedStatus = inChild ([&]
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        const auto seeds = makeSeeds (bundle);

        for (size_t i = 0; i < seeds.size(); ++i)
            writeFile (seedFolder / ("seed-" + std::to_string (i) + ".bin"), seeds[i]);
    }, std::chrono::seconds (120));

    if (failed (seedStatus))
    {
        std::cerr << "making the seeds failed: " << describe (seedStatus) << '\n';
        return 2;
    }

    std::vector<Bytes> seeds;

    for (size_t i = 0; std::filesystem::exists (seedFolder / ("seed-" + std::to_string (i) + ".bin")); ++i)
        seeds.push_back (readFile (seedFolder / ("seed-" + std::to_string (i) + ".bin")));

    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds (seconds);
    int findingCount = 0;
    int batch = 0;

    for (; std::chrono::steady_clock::now() < end; ++batch)
    {
        progress->currentInput = -1;
        const auto status = inChild ([&] { runBatch (bundle, seeds, batch, *progress); },
                                     std::chrono::seconds (hangSeconds * 4 + inputsPerBatch / 10));

        if (! failed (status))
            continue;

        const auto input = progress->currentInput.load();

        if (input < 0)
        {
            std::cerr << "batch " << batch << " failed before its first input: " << describe (status) << '\n';
            return 2;
        }

        const auto bytes = inputOf (seeds, batch, input);
        const auto name = "batch" + std::to_string (batch) + "-input" + std::to_string (input) + ".bin";
        writeFile (findings / name, bytes);

        // Once more alone, to tell a reproducible fault from one that an earlier input set up.
        const auto alone = inChild ([&]
        {
            const juce::ScopedJuceInitialiser_GUI juce;
            auto instance = loadBundle (bundle);
            alarm (hangSeconds);
            restore (*instance, bytes);
        }, std::chrono::seconds (60));

        ++findingCount;
        std::cout << "finding: " << name << ": " << describe (status) << "; alone: "
                  << (failed (alone) ? describe (alone) : std::string ("no fault")) << std::endl;
    }

    const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    std::cout << "executions " << progress->executions.load() << " in " << elapsed << " s ("
              << static_cast<double> (progress->executions.load()) / elapsed << "/s), batches " << batch
              << ", findings " << findingCount << std::endl;

    return findingCount == 0 ? 0 : 1;
}

int replay (const juce::String& bundle, const std::vector<std::string>& files)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    auto instance = loadBundle (bundle);

    for (const auto& file : files)
    {
        alarm (hangSeconds);
        restore (*instance, readFile (file));
        alarm (0);
    }

    instance->releaseResources();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc >= 4 && std::string (argv[2]) == "--replay")
        return replay (argv[1], { argv + 3, argv + argc });

    if (argc == 4)
        return fuzz (argv[1], std::atoi (argv[2]), argv[3]);

    std::cerr << "usage: component_state_fuzzer <bundle> <seconds> <findings folder>\n"
                 "       component_state_fuzzer <bundle> --replay <file>...\n";
    return 2;
}
