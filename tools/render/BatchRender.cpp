/*
 * Renders a batch of audio files with one set of parameter settings. planBatch expands input
 * folders into their audio files, rejects duplicate inputs and clashing outputs, and gives each
 * file its output path. renderBatch checks the settings once and creates the output folder. It
 * then prepares each FileRender on the main thread, hands it to a Workers pool, and takes finished
 * items back to finish and report them. The progress bar is redrawn from frame counts that the
 * workers publish atomically. Summaries are printed in plan order once all files are done, and any
 * failure makes the result 1.
 */
#include "BatchRender.h"

#include "FileChecks.h"
#include "FileRender.h"
#include "ParameterSettings.h"
#include "ProgressBar.h"
#include "SystemQueries.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <numeric>
#include <thread>

namespace kestrova
{
namespace
{
juce::String countText (size_t count, const char* noun)
{
    // Pluralises by appending "s" unless the count is 1: 1 gives "1 file", while 0 and 3 give "0
    // files" and "3 files".
    return juce::String (count) + " " + noun + (count == 1 ? "" : "s");
}

// A folder's audio files, by name; hidden ones, such as a render's unfinished output, are left out.
std::vector<juce::File> audioFilesIn (const juce::File& folder)
{
    auto found = folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false);
    // Sorting fixes the order of the batch, and so of the summary lines, from run to run.
    found.sort();
    std::vector<juce::File> files;

    // Files are matched by extension only; their contents are not checked here.
    for (const auto& file : found)
        if (file.hasFileExtension ("wav;aif;aiff;flac"))
            files.push_back (file);

    return files;
}

// One file's way through the batch. The main thread owns it, except that a worker thread runs
// `render` and writes `error` between `Workers::start` and `Workers::takeFinished`.
struct BatchItem
{
    BatchFile file;
    // Length read from the file's header, or 0 when it cannot be read; it feeds only the progress
    // totals.
    juce::int64 frames = 0;
    // Created just before the item is prepared and reset once it is reported, so only renders in
    // flight hold their resources.
    std::unique_ptr<FileRender> render;
    std::atomic<juce::int64> framesDone { 0 };   // written by the worker, read by the progress bar
    juce::String error, summary;
    juce::StringArray warnings;
};

// Threads that run prepared renders and hand them back finished.
class Workers
{
public:
    // Each thread waits on `wake` until an item is queued or the pool closes.
    explicit Workers (int count)
    {
        for (int i = 0; i < count; ++i)
            threads.emplace_back ([this] { work(); });
    }

    // A worker returns only when `waiting` is empty, so items still queued when `closing` is set
    // are run before the joins complete.
    ~Workers()
    {
        {
            const std::lock_guard lock (mutex);
            closing = true;
        }

        wake.notify_all();

        for (auto& thread : threads)
            thread.join();
    }

    // Only a pointer is queued, so the item must keep its address until takeFinished hands it
    // back; renderBatch's vector is sized once and never grows.
    void start (BatchItem& item)
    {
        {
            const std::lock_guard lock (mutex);
            waiting.push_back (&item);
        }

        wake.notify_one();
    }

    // The items finished since the last call, after waiting up to `timeout` for one.
    std::vector<BatchItem*> takeFinished (std::chrono::milliseconds timeout)
    {
        std::unique_lock lock (mutex);
        // Returns as soon as one item has finished, or after the timeout with an empty vector; the
        // exchange hands over every finished item and empties the list under the same lock.
        finishedOne.wait_for (lock, timeout, [this] { return ! finished.empty(); });
        return std::exchange (finished, {});
    }

private:
    void work()
    {
        for (;;)
        {
            BatchItem* item = nullptr;

            {
                std::unique_lock lock (mutex);
                wake.wait (lock, [this] { return closing || ! waiting.empty(); });

                // Reached only when closing with nothing queued.
                if (waiting.empty())
                    return;

                item = waiting.front();
                waiting.pop_front();
            }

            // The render runs outside the lock so other workers can take items meanwhile. `error`
            // is read by the main thread only after the item has passed through `finished` under
            // the mutex. Progress uses relaxed stores because the bar needs only a running count.
            item->error = item->render->run ([item] (juce::int64 done, juce::int64)
                                             { item->framesDone.store (done, std::memory_order_relaxed); });

            {
                const std::lock_guard lock (mutex);
                finished.push_back (item);
            }

            finishedOne.notify_one();
        }
    }

    std::mutex mutex;
    std::condition_variable wake, finishedOne;
    std::deque<BatchItem*> waiting;
    std::vector<BatchItem*> finished;
    bool closing = false;
    std::vector<std::thread> threads;   // last, so that they start after the members they use
};

// A message about one file of the batch, naming the file unless it does already.
juce::String aboutFile (const juce::File& file, const juce::String& message)
{
    // A message that already holds the quoted path is kept as it is; otherwise "cannot read"
    // becomes the quoted path, a colon and "cannot read".
    return message.contains (quotedPath (file)) ? message : quotedPath (file) + ": " + message;
}

int reportError (const Console& console, const juce::String& message)
{
    console.err << "kestrova-render: error: " << message << std::endl;
    return 1;
}
} // namespace

BatchPlan planBatch (const RenderOptions& options)
{
    const auto& folder = options.outputFolder;

    // Only an existing plain file is refused; a missing folder is created later by renderBatch.
    if (folder.existsAsFile())
        return { {}, quotedPath (folder) + " is a file, not a folder" };

    BatchPlan plan;

    for (const auto& input : options.inputs)
    {
        // Anything that is not a directory, whether or not it exists, is taken as one file. A
        // folder with no audio files is an error rather than an empty batch.
        if (! input.isDirectory())
        {
            plan.files.push_back ({ input, {} });
            continue;
        }

        const auto found = audioFilesIn (input);

        if (found.empty())
            return { {}, "the folder " + quotedPath (input) + " holds no WAV, AIFF or FLAC files" };

        for (const auto& file : found)
            plan.files.push_back ({ file, {} });
    }

    // Duplicates are found by fileIdentity, and the message names the earlier spelling only when
    // the two File objects differ.
    std::map<std::string, juce::File> inputs;   // by file identity

    for (auto& file : plan.files)
    {
        if (const auto [known, added] = inputs.emplace (fileIdentity (file.input), file.input); ! added)
            return { {}, quotedPath (file.input) + " is given twice"
                             + (known->second != file.input ? " (also as " + quotedPath (known->second) + ")" : juce::String()) };

        // With keepFormat, take.flac keeps its extension; otherwise it becomes take.wav. This is
        // how a.aif and a.flac can collide below.
        const auto extension = options.keepFormat ? file.input.getFileExtension() : juce::String (".wav");
        file.output = folder.getChildFile (file.input.getFileNameWithoutExtension() + extension);
    }

    std::map<std::string, juce::File> outputs;   // by file identity, to the input written there

    // Runs after every output is known, so an output that lands on any input of the batch is
    // caught, not only one that lands on its own input.
    for (const auto& file : plan.files)
    {
        const auto identity = fileIdentity (file.output);

        if (const auto input = inputs.find (identity); input != inputs.end())
            return { {}, "the output " + quotedPath (file.output)
                             + (input->second == file.input ? " would overwrite its input"
                                                            : " of " + quotedPath (file.input) + " would overwrite the input " + quotedPath (input->second))
                             + "; choose another output folder" };

        if (const auto [other, added] = outputs.emplace (identity, file.input); ! added)
            return { {}, quotedPath (other->second) + " and " + quotedPath (file.input) + " would both be written to "
                             + quotedPath (file.output) + "; render them in separate calls, or rename one" };
    }

    return plan;
}

int renderBatch (const RenderOptions& options, const Console& console)
{
    const auto plan = planBatch (options);

    if (plan.error.isNotEmpty())
        return reportError (console, plan.error);

    // The settings are the same for every file: their problems are reported once, up front.
    {
        // Scoped so this processor, used only to check the settings, is gone before any render
        // starts.
        VexalProcessor processor;

        for (const auto& setting : options.settings)
        {
            const auto outcome = applyParameterSetting (processor, setting);

            if (outcome.error.isNotEmpty())
                return reportError (console, outcome.error);

            if (outcome.warning.isNotEmpty())
                console.err << "kestrova-render: warning: " << outcome.warning << std::endl;
        }
    }

    // Created only after planning and the settings have passed, so a refused run leaves no new
    // folder.
    if (! options.outputFolder.isDirectory())
        if (const auto created = options.outputFolder.createDirectory(); created.failed())
            return reportError (console, "cannot create the folder " + quotedPath (options.outputFolder) + ": "
                                             + created.getErrorMessage());

    const auto count = plan.files.size();
    std::vector<BatchItem> items (count);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // The time left is estimated from the frames done; a file that cannot be read counts none.
    for (size_t i = 0; i < count; ++i)
    {
        items[i].file = plan.files[i];
        // The reader is deleted at once; only its length is kept.
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (items[i].file.input));
        items[i].frames = reader != nullptr ? reader->lengthInSamples : 0;
    }

    const auto totalFrames = std::accumulate (items.begin(), items.end(), juce::int64 {},
                                              [] (auto sum, const auto& item) { return sum + item.frames; });
    // Capped by the file count, so 8 cores and 3 files start 3 workers; an empty plan starts none,
    // and the loop below never runs.
    const auto jobs = std::min (static_cast<size_t> (options.jobs > 0 ? options.jobs : availableCores()), count);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    ProgressBar progress (console.err, console.showProgress);
    size_t next = 0, running = 0, done = 0, failures = 0;

    const auto framesDone = [&items]
    {
        return std::accumulate (items.begin(), items.end(), juce::int64 {},
                                [] (auto sum, const auto& item) { return sum + item.framesDone.load (std::memory_order_relaxed); });
    };

    // Runs only on the main thread, so `done` and `failures` need no lock. Setting framesDone to
    // the full length lets the bar reach its total even for a file that failed or stopped early.
    const auto report = [&] (BatchItem& item)
    {
        item.framesDone = item.frames;
        ++done;

        for (const auto& warning : item.warnings)
            progress.note ("kestrova-render: warning: " + aboutFile (item.file.input, warning));

        if (item.error.isNotEmpty())
        {
            ++failures;
            progress.note ("kestrova-render: error: " + aboutFile (item.file.input, item.error));
        }

        // Without a terminal, a line per file stands for the bar.
        if (! console.showProgress)
        {
            const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
            const auto timeLeft = ProgressBar::timeLeftText (elapsed, framesDone(), totalFrames);
            console.err << "[" << done << "/" << count << "] " << item.file.input.getFileName()
                        << (item.error.isEmpty() ? " rendered" : " failed")
                        << (timeLeft.isNotEmpty() ? ", " + timeLeft : juce::String()) << std::endl;
        }
    };

    {
        // Scoped so the destructor joins every thread before the bar is cleared and the results
        // are printed.
        Workers workers (static_cast<int> (jobs));

        // Each pass tops up the running renders, then waits at most 100 ms for finished ones, so
        // the bar keeps moving while long files render.
        while (done < count)
        {
            // The processors are made and prepared here, on the message thread, as a host does.
            for (; running < jobs && next < count; ++next)
            {
                auto& item = items[next];
                item.render = std::make_unique<FileRender> (options, item.file.input, item.file.output);
                // The setting warnings were already printed once above, so this list is dropped.
                juce::StringArray settingWarningsReportedAbove;
                item.error = item.render->prepare (settingWarningsReportedAbove);

                // A render whose prepare fails never reaches a worker and does not count as
                // running; the loop prepares the next file in its place.
                if (item.error.isEmpty())
                {
                    workers.start (item);
                    ++running;
                }
                else
                {
                    item.render.reset();
                    report (item);
                }
            }

            // When nothing runs, takeFinished is skipped, since it could only wait out the
            // timeout.
            for (auto* item : running > 0 ? workers.takeFinished (std::chrono::milliseconds (100)) : std::vector<BatchItem*>())
            {
                --running;

                // finish runs on the main thread after the worker's run; an error from run skips
                // it and is kept.
                if (item->error.isEmpty())
                    item->error = item->render->finish();

                if (item->error.isEmpty())
                    item->summary = item->render->describe();

                // Warnings are kept even for failed renders, taken before the render is freed.
                item->warnings = item->render->getWarnings();
                item->render.reset();
                report (*item);
            }

            progress.show (framesDone(), totalFrames, juce::String (done) + "/" + juce::String (count) + " files");
        }
    }

    progress.clear();

    // Printed in plan order, not in the order the files finished.
    for (const auto& item : items)
        console.out << (item.error.isEmpty() ? item.summary : item.file.input.getFullPathName() + ": failed: " + item.error)
                    << "\n";

    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    console.out << countText (count, "file") << " in " << juce::String (seconds, 2) << " s, " << jobs << " at a time: "
                << count - failures << " rendered" << (failures > 0 ? ", " + juce::String (failures) + " failed" : juce::String())
                << std::endl;

    if (failures > 0)
        return reportError (console, juce::String (failures) + " of " + countText (count, "file") + " could not be rendered");

    return 0;
}

} // namespace kestrova
