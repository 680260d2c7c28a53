/*
 * Puts an object between the host and JUCE's VST3 audio module that passes every call straight to
 * the module, except the component state calls. setState reads the host's whole stream, hands the
 * bytes to guardComponentState, and gives the module each returned state in turn through its own
 * in-memory StateStream. getState lets the module write into an empty StateStream, sets the bank's
 * program count to zero and copies the result to the host's stream. createGuardedComponent creates
 * the module as an IComponent and hands the host this wrapper in its place. The wrapper offers an
 * optional interface only when the module has it, and sends unknown interface queries to the
 * module.
 */
#include "GuardedComponent.h"

#include "ComponentStateGuard.h"
#include "RefCounted.h"

#include <cstring>
#include <limits>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>
#pragma GCC diagnostic pop


namespace kestrova
{
namespace
{
using namespace Steinberg;

// Beyond this a state is not ours: the wrapper itself reads no more from a stream of known size.
constexpr size_t maximumStateSize = 100 * 1024 * 1024;

// A component state passed to or from the wrapper: its own bytes, readable, writable and seekable,
// of known size.
class StateStream final : public RefCounted<IBStream, ISizeableStream>
{
public:
    // The block is taken by value and reading starts at position 0; an empty block gives a stream
    // for the module to write into.
    explicit StateStream (juce::MemoryBlock bytesToRead) : bytes (std::move (bytesToRead)) {}

    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        QUERY_INTERFACE (queried, obj, FUnknown::iid, IBStream)
        QUERY_INTERFACE (queried, obj, IBStream::iid, IBStream)
        QUERY_INTERFACE (queried, obj, ISizeableStream::iid, ISizeableStream)
        *obj = nullptr;
        return kNoInterface;
    }

    // The count is clamped to the bytes left and never goes below zero, so position never passes
    // the end. With size 10, position 8 and 5 asked: 2 bytes are copied and position becomes 10.
    // Later reads copy 0 and still answer kResultOk; a negative request also copies 0.
    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto count = juce::jlimit<int64> (0, size() - position, numBytes);

        if (count > 0)
            std::memcpy (buffer, bytes.begin() + position, static_cast<size_t> (count));

        position += count;

        if (numBytesRead != nullptr)
            *numBytesRead = static_cast<int32> (count);

        return kResultOk;
    }

    // A write that ends past the current size grows the block, keeping the earlier bytes. Because
    // seek keeps position within the size, no gap is ever left before the written bytes.
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (buffer == nullptr || numBytes < 0)
            return kInvalidArgument;

        // An int64 position plus an int32 count cannot overflow here.
        const auto end = position + numBytes;

        if (end > size())
            bytes.setSize (static_cast<size_t> (end), true);

        std::memcpy (bytes.begin() + position, buffer, static_cast<size_t> (numBytes));
        position = end;

        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;

        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 offset, int32 mode, int64* result) override
    {
        // Any mode other than set or current counts from the end. The target is clamped to
        // 0..size: with size 100, seeking -10 from the start gives 0, and seeking +20 from the end
        // gives 100. Both answer kResultOk.
        const auto origin = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : size();
        position = juce::jlimit<int64> (0, size(), origin + offset);

        if (result != nullptr)
            *result = position;

        return kResultOk;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos == nullptr)
            return kInvalidArgument;

        *pos = position;
        return kResultOk;
    }

    tresult PLUGIN_API getStreamSize (int64& streamSize) override
    {
        streamSize = size();
        return kResultOk;
    }

    // The size changes only through write.
    tresult PLUGIN_API setStreamSize (int64) override { return kNotImplemented; }

    // Gives getState access to the bytes the module wrote, so it can adjust them before copying.
    juce::MemoryBlock& contents() { return bytes; }

private:
    int64 size() const { return static_cast<int64> (bytes.getSize()); }

    juce::MemoryBlock bytes;
    int64 position = 0;
};

// The whole stream from its start, as the wrapper reads it; false when it cannot be read from the
// start or is too large to be a state.
bool readWholeStream (IBStream& stream, juce::MemoryBlock& bytes)
{
    // Reading starts at 0 wherever the host left the stream. A stream that cannot seek is refused,
    // and setState then answers kResultFalse without the module seeing anything.
    if (stream.seek (0, IBStream::kIBSeekSet, nullptr) != kResultTrue)
        return false;

    constexpr int32 blockSize = 64 * 1024;
    juce::HeapBlock<char> block (blockSize);

    for (;;)
    {
        int32 numRead = 0;
        const auto status = stream.read (block, blockSize, &numRead);

        // A read that yields nothing ends the state, whatever status it carries.
        if (numRead <= 0)
            return true;

        // The jmin keeps a stream that reports more bytes than were asked for from appending
        // beyond the block.
        bytes.append (block, static_cast<size_t> (juce::jmin (numRead, blockSize)));

        // This is checked after each append, so exactly 100 MiB passes and the first byte past it
        // fails.
        if (bytes.getSize() > maximumStateSize)
            return false;

        // Bytes that came with an error status are kept, and then reading stops.
        if (status != kResultOk)
            return true;
    }
}

// Writes in pieces of at most INT32_MAX bytes and advances by what the stream accepted. A stream
// that reports an error or accepts nothing ends the loop with false rather than spinning. An empty
// block returns true without writing anything.
bool writeWholeBlock (IBStream& stream, juce::MemoryBlock& bytes)
{
    auto* next = static_cast<char*> (bytes.getData());
    auto remaining = static_cast<int64> (bytes.getSize());

    while (remaining > 0)
    {
        int32 numWritten = 0;
        const auto chunk = static_cast<int32> (juce::jmin<int64> (remaining, std::numeric_limits<int32>::max()));

        if (stream.write (next, chunk, &numWritten) != kResultOk || numWritten <= 0)
            return false;

        next += numWritten;
        remaining -= numWritten;
    }

    return true;
}

// On success the result carries the reference queryInterface added, which the destructor releases.
// Otherwise it is nullptr.
template <typename Interface>
Interface* queryFrom (FUnknown& object)
{
    Interface* found = nullptr;

    if (object.queryInterface (Interface::iid, reinterpret_cast<void**> (&found)) != kResultOk)
        return nullptr;

    return found;
}

// Stands in for JUCE's audio module towards the host: the host reaches every interface of the
// module through this one object, so that no path leads to the module's own setState. Interfaces
// it does not know, among them JUCE's private ones through which its edit controller finds the
// processor, are answered by the module itself.
class GuardedComponent final : public RefCounted<Vst::IComponent, Vst::IAudioProcessor, Vst::IUnitInfo,
                                                  Vst::IConnectionPoint, Vst::IProcessContextRequirements>
{
public:
    // Takes over the one reference to the module that the caller holds.
    explicit GuardedComponent (Vst::IComponent* moduleToGuard)
        : component (moduleToGuard),
          processor (queryFrom<Vst::IAudioProcessor> (*component)),
          unitInfo (queryFrom<Vst::IUnitInfo> (*component)),
          connection (queryFrom<Vst::IConnectionPoint> (*component)),
          contextRequirements (queryFrom<Vst::IProcessContextRequirements> (*component))
    {
    }

    // The interfaces taken from the module are released first, skipping those it lacked, and then
    // the one reference to the module this wrapper took over.
    ~GuardedComponent() override
    {
        for (FUnknown* held : { static_cast<FUnknown*> (processor), static_cast<FUnknown*> (unitInfo),
                                static_cast<FUnknown*> (connection), static_cast<FUnknown*> (contextRequirements) })
            if (held != nullptr)
                held->release();

        component->release();
    }

    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        // A null obj is refused before the QUERY_INTERFACE macros write through it.
        if (obj == nullptr)
            return kInvalidArgument;

        QUERY_INTERFACE (queried, obj, FUnknown::iid, Vst::IComponent)
        QUERY_INTERFACE (queried, obj, IPluginBase::iid, Vst::IComponent)
        QUERY_INTERFACE (queried, obj, Vst::IComponent::iid, Vst::IComponent)

        if (processor != nullptr)
            QUERY_INTERFACE (queried, obj, Vst::IAudioProcessor::iid, Vst::IAudioProcessor)

        if (unitInfo != nullptr)
            QUERY_INTERFACE (queried, obj, Vst::IUnitInfo::iid, Vst::IUnitInfo)

        if (connection != nullptr)
            QUERY_INTERFACE (queried, obj, Vst::IConnectionPoint::iid, Vst::IConnectionPoint)

        if (contextRequirements != nullptr)
            QUERY_INTERFACE (queried, obj, Vst::IProcessContextRequirements::iid, Vst::IProcessContextRequirements)

        for (const auto* own : { &FUnknown::iid, &IPluginBase::iid, &Vst::IComponent::iid, &Vst::IAudioProcessor::iid,
                                 &Vst::IUnitInfo::iid, &Vst::IConnectionPoint::iid, &Vst::IProcessContextRequirements::iid })
        {
            // Reached only for an optional interface the module lacks, because the others matched
            // above. It is refused here instead of being asked of the module again.
            if (FUnknownPrivate::iidEqual (queried, *own))
            {
                *obj = nullptr;
                return kNoInterface;
            }
        }

        // Everything else, such as JUCE's private interfaces, comes from the module itself, and
        // the caller then holds a reference to the module rather than to this wrapper.
        return component->queryInterface (queried, obj);
    }

    // IComponent, with the state read and made safe before the module sees it.
    tresult PLUGIN_API setState (IBStream* state) override
    {
        if (state == nullptr)
            return kInvalidArgument;

        // The whole state is read before any of it reaches the module, so the guard sees every
        // byte the wrapper would read.
        juce::MemoryBlock bytes;

        if (! readWholeStream (*state, bytes))
            return kResultFalse;

        // Stays kResultFalse when guardComponentState finds no chunk it can load safely. Otherwise
        // it is the module's answer to the last state, and earlier answers are dropped.
        tresult result = kResultFalse;

        for (auto& safeState : guardComponentState (bytes.getData(), bytes.getSize()))
        {
            // Each state gets its own stream, which is released after the call; the module keeps
            // it alive only by adding its own reference.
            auto* stream = new StateStream (std::move (safeState));
            result = component->setState (stream);
            stream->release();
        }

        return result;
    }

    // These IComponent calls reach the module unchanged.
    tresult PLUGIN_API initialize (FUnknown* context) override                 { return component->initialize (context); }
    tresult PLUGIN_API terminate() override                                    { return component->terminate(); }
    tresult PLUGIN_API getControllerClassId (TUID classId) override            { return component->getControllerClassId (classId); }
    tresult PLUGIN_API setIoMode (Vst::IoMode mode) override                   { return component->setIoMode (mode); }
    int32 PLUGIN_API getBusCount (Vst::MediaType type, Vst::BusDirection dir) override { return component->getBusCount (type, dir); }
    tresult PLUGIN_API setActive (TBool state) override                        { return component->setActive (state); }

    // The wrapper's state, written in the same bytes under every JUCE version.
    tresult PLUGIN_API getState (IBStream* state) override
    {
        if (state == nullptr)
            return kInvalidArgument;

        // The module writes into a fresh, empty stream rather than the host's, so its bytes can be
        // adjusted before the host sees them.
        auto* written = new StateStream ({});
        auto result = component->getState (written);

        // When the module fails, nothing is written to the host's stream and its error is
        // returned.
        if (result == kResultOk)
        {
            // Only a state whose VstW and FBCh headers match what the wrapper writes is changed,
            // and then only its four program-count bytes.
            writeBankProgramCountAsZero (written->contents());

            // A partial write answers kResultFalse; bytes already written to the host's stream
            // stay there.
            if (! writeWholeBlock (*state, written->contents()))
                result = kResultFalse;
        }

        written->release();
        return result;
    }

    tresult PLUGIN_API getBusInfo (Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus) override
    {
        return component->getBusInfo (type, dir, index, bus);
    }

    tresult PLUGIN_API getRoutingInfo (Vst::RoutingInfo& inInfo, Vst::RoutingInfo& outInfo) override
    {
        return component->getRoutingInfo (inInfo, outInfo);
    }

    tresult PLUGIN_API activateBus (Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state) override
    {
        return component->activateBus (type, dir, index, state);
    }

    // IAudioProcessor
    tresult PLUGIN_API setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns,
                                           Vst::SpeakerArrangement* outputs, int32 numOuts) override
    {
        // The processor is used without a null check. The host can reach these methods only
        // through an IAudioProcessor that queryInterface hands out when the module has one.
        // unitInfo, connection and contextRequirements below rely on the same rule.
        return processor->setBusArrangements (inputs, numIns, outputs, numOuts);
    }

    tresult PLUGIN_API getBusArrangement (Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arrangement) override
    {
        return processor->getBusArrangement (dir, index, arrangement);
    }

    tresult PLUGIN_API canProcessSampleSize (int32 symbolicSampleSize) override { return processor->canProcessSampleSize (symbolicSampleSize); }
    uint32 PLUGIN_API getLatencySamples() override                             { return processor->getLatencySamples(); }
    tresult PLUGIN_API setupProcessing (Vst::ProcessSetup& setup) override      { return processor->setupProcessing (setup); }
    tresult PLUGIN_API setProcessing (TBool state) override                    { return processor->setProcessing (state); }
    tresult PLUGIN_API process (Vst::ProcessData& data) override               { return processor->process (data); }
    uint32 PLUGIN_API getTailSamples() override                                { return processor->getTailSamples(); }

    // IUnitInfo
    int32 PLUGIN_API getUnitCount() override                                   { return unitInfo->getUnitCount(); }
    tresult PLUGIN_API getUnitInfo (int32 unitIndex, Vst::UnitInfo& info) override { return unitInfo->getUnitInfo (unitIndex, info); }
    int32 PLUGIN_API getProgramListCount() override                            { return unitInfo->getProgramListCount(); }
    Vst::UnitID PLUGIN_API getSelectedUnit() override                          { return unitInfo->getSelectedUnit(); }
    tresult PLUGIN_API selectUnit (Vst::UnitID unitId) override                { return unitInfo->selectUnit (unitId); }

    tresult PLUGIN_API getProgramListInfo (int32 listIndex, Vst::ProgramListInfo& info) override
    {
        return unitInfo->getProgramListInfo (listIndex, info);
    }

    tresult PLUGIN_API getProgramName (Vst::ProgramListID listId, int32 programIndex, Vst::String128 name) override
    {
        return unitInfo->getProgramName (listId, programIndex, name);
    }

    tresult PLUGIN_API getProgramInfo (Vst::ProgramListID listId, int32 programIndex,
                                       Vst::CString attributeId, Vst::String128 attributeValue) override
    {
        return unitInfo->getProgramInfo (listId, programIndex, attributeId, attributeValue);
    }

    tresult PLUGIN_API hasProgramPitchNames (Vst::ProgramListID listId, int32 programIndex) override
    {
        return unitInfo->hasProgramPitchNames (listId, programIndex);
    }

    tresult PLUGIN_API getProgramPitchName (Vst::ProgramListID listId, int32 programIndex,
                                            int16 midiPitch, Vst::String128 name) override
    {
        return unitInfo->getProgramPitchName (listId, programIndex, midiPitch, name);
    }

    tresult PLUGIN_API getUnitByBus (Vst::MediaType type, Vst::BusDirection dir, int32 busIndex,
                                     int32 channel, Vst::UnitID& unitId) override
    {
        return unitInfo->getUnitByBus (type, dir, busIndex, channel, unitId);
    }

    tresult PLUGIN_API setUnitProgramData (int32 listOrUnitId, int32 programIndex, IBStream* data) override
    {
        return unitInfo->setUnitProgramData (listOrUnitId, programIndex, data);
    }

    // IConnectionPoint
    tresult PLUGIN_API connect (Vst::IConnectionPoint* other) override         { return connection->connect (other); }
    tresult PLUGIN_API disconnect (Vst::IConnectionPoint* other) override      { return connection->disconnect (other); }
    tresult PLUGIN_API notify (Vst::IMessage* message) override                { return connection->notify (message); }

    // IProcessContextRequirements
    uint32 PLUGIN_API getProcessContextRequirements() override                 { return contextRequirements->getProcessContextRequirements(); }

private:
    Vst::IComponent* const component;
    Vst::IAudioProcessor* const processor;
    Vst::IUnitInfo* const unitInfo;
    Vst::IConnectionPoint* const connection;
    Vst::IProcessContextRequirements* const contextRequirements;
};
} // namespace

// Clears *obj first, so every failure after the argument check leaves it null.
tresult createGuardedComponent (IPluginFactory& juceFactory, FIDString classId, FIDString interfaceId, void** obj)
{
    if (interfaceId == nullptr || obj == nullptr)
        return kInvalidArgument;

    *obj = nullptr;
    Vst::IComponent* component = nullptr;
    // The module is always created as an IComponent, whatever interface the host asked for; the
    // wrapper then answers for that interface.
    const auto created = juceFactory.createInstance (classId, Vst::IComponent::iid, reinterpret_cast<void**> (&component));

    if (created != kResultOk)
        return created;

    // The wrapper takes over the creation reference to the module.
    auto* guarded = new GuardedComponent (component);
    // queryInterface adds the reference the caller receives. The following release drops the one
    // from new, so when the query fails, the wrapper and with it the module are freed.
    const auto result = guarded->queryInterface (interfaceId, obj);
    guarded->release();
    return result;
}

} // namespace kestrova
