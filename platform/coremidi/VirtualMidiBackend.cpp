/*
 * Keeps lists of sources and destinations in memory and serves them as a MIDI back-end. It records
 * each packet sent through an output port, optionally appending it as a line of hex to a log file,
 * and passes packet lists given to inject to the input ports connected to that source. Its
 * controls can make a named call fail, block sends until released, and queue change notifications
 * until released. One mutex, lock, guards all shared state. The recursive mutex delivery keeps
 * inject and input-port disposal from overlapping.
 */
#include "platform/coremidi/VirtualMidiBackend.h"

#include <algorithm>
#include <string>

namespace {

// An endpoint with an entity reports it as its parent; one without gives parent 0 with type Other.
MIDIObjectType parentType(MidiEndpointInfo const& info)
{
    return info.entity ? kMIDIObjectType_Entity : kMIDIObjectType_Other;
}

} // namespace

// Destruction removes the client from listeners, so tellClients never reaches a destroyed client.
class VirtualMidiBackend::Client : public MidiBackendClient {
public:
    Client(VirtualMidiBackend& backend, MidiClientEvents* events) : backend(backend), events(events) {}
    ~Client() override { backend.forget(this); }

    OSStatus createOutputPort(std::string const& name, std::unique_ptr<MidiBackendOutputPort>& port) override;
    OSStatus createInputPort(std::string const& name, MidiInputSink& sink,
                             std::unique_ptr<MidiBackendInputPort>& port) override;

    VirtualMidiBackend& backend;
    // May be null; such a client is never added to listeners, so it is never told of changes.
    MidiClientEvents* const events;
};

class VirtualMidiBackend::OutputPort : public MidiBackendOutputPort {
public:
    explicit OutputPort(VirtualMidiBackend& backend) : backend(backend) {}

    OSStatus send(MIDIEndpointRef destination, MIDITimeStamp time, Byte const* data, size_t length) override
    {
        return backend.record(destination, time, data, length);
    }

private:
    VirtualMidiBackend& backend;
};

// Destruction goes through forget, which waits on delivery, so a port cannot vanish while inject
// is calling its sink from another thread.
class VirtualMidiBackend::InputPort : public MidiBackendInputPort {
public:
    InputPort(VirtualMidiBackend& backend, MidiInputSink& sink) : backend(backend), sink(sink) {}
    ~InputPort() override { backend.forget(this); }

    // An injected Connect failure wins; then the reference must be a current source. A destination
    // gives kMIDIWrongEndpointType, an unknown reference gives kMIDIUnknownEndpoint. Connecting
    // twice leaves one entry.
    OSStatus connect(MIDIEndpointRef source) override
    {
        std::lock_guard<std::mutex> hold(backend.lock);
        OSStatus status = backend.failure(VirtualMidiCall::Connect);
        if (status == 0)
            status = backend.endpointStatus(kMIDIObjectType_Source, source);
        if (status == 0)
            connected.insert(source);
        return status;
    }

    // kMIDINoConnection also follows remove or reset, since both clear the connection.
    OSStatus disconnect(MIDIEndpointRef source) override
    {
        std::lock_guard<std::mutex> hold(backend.lock);
        return connected.erase(source) ? 0 : kMIDINoConnection;
    }

    VirtualMidiBackend& backend;
    MidiInputSink& sink;
    std::set<MIDIEndpointRef> connected; // guarded by the back-end's lock
};

OSStatus VirtualMidiBackend::Client::createOutputPort(std::string const& /*name*/,
                                                      std::unique_ptr<MidiBackendOutputPort>& port)
{
    std::lock_guard<std::mutex> hold(backend.lock);
    OSStatus status = backend.failure(VirtualMidiCall::CreateOutputPort);
    if (status == 0)
        port = std::make_unique<OutputPort>(backend);
    return status;
}

OSStatus VirtualMidiBackend::Client::createInputPort(std::string const& /*name*/, MidiInputSink& sink,
                                                     std::unique_ptr<MidiBackendInputPort>& port)
{
    std::lock_guard<std::mutex> hold(backend.lock);
    OSStatus status = backend.failure(VirtualMidiCall::CreateInputPort);
    if (status != 0)
        return status;
    auto created = std::make_unique<InputPort>(backend, sink);
    // Registered under the lock, so any inject that starts afterwards sees the port.
    backend.inputs.push_back(created.get());
    port = std::move(created);
    return 0;
}

VirtualMidiBackend::VirtualMidiBackend() = default;

VirtualMidiBackend::~VirtualMidiBackend()
{
    if (log)
        std::fclose(log);
}

// References are made before the lock is taken. A device is made only when an entity is. A
// position past the end appends: with two endpoints, position 5 gives min(5, 2) = 2, so the new
// one goes last. Clients are told of the addition while the lock is still held.
MIDIEndpointRef VirtualMidiBackend::add(MIDIObjectType type, VirtualMidiPort const& port, size_t position)
{
    MidiEndpointInfo info;
    info.endpoint = newMidiObjectRef();
    info.name = port.name;
    info.model = port.model;
    info.manufacturer = port.manufacturer;
    info.uniqueId = port.uniqueId;
    if (port.entityId) {
        info.entity = newMidiObjectRef();
        info.entityUniqueId = *port.entityId;
        if (port.deviceId) {
            info.device = newMidiObjectRef();
            info.deviceUniqueId = *port.deviceId;
        }
    }
    std::lock_guard<std::mutex> hold(lock);
    auto& list = listOf(type);
    list.insert(list.begin() + std::min(position, list.size()), info);
    tellClients({kMIDIMsgObjectAdded, info.entity, parentType(info), info.endpoint, type, {}});
    return info.endpoint;
}

bool VirtualMidiBackend::remove(MIDIEndpointRef endpoint)
{
    std::lock_guard<std::mutex> hold(lock);
    for (MIDIObjectType type : {kMIDIObjectType_Source, kMIDIObjectType_Destination}) {
        auto& list = listOf(type);
        auto found = std::find_if(list.begin(), list.end(),
                                  [endpoint](MidiEndpointInfo const& info) { return info.endpoint == endpoint; });
        if (found == list.end())
            continue;
        // The change is built before erase, because found is invalid afterwards.
        MidiObjectChange removed{kMIDIMsgObjectRemoved, found->entity, parentType(*found), endpoint, type, {}};
        list.erase(found);
        // References are never reused, so a later disconnect of this endpoint gives
        // kMIDINoConnection.
        for (InputPort* port : inputs)
            port->connected.erase(endpoint);
        tellClients(removed);
        return true;
    }
    return false;
}

// Gives the first endpoint with that exact name, or 0.
MIDIEndpointRef VirtualMidiBackend::find(MIDIObjectType type, std::string const& name)
{
    std::lock_guard<std::mutex> hold(lock);
    auto const& list = listOf(type);
    auto found =
        std::find_if(list.begin(), list.end(), [&name](MidiEndpointInfo const& info) { return info.name == name; });
    return found == list.end() ? 0 : found->endpoint;
}

// Clients and ports stay. Held sends are released and blocked senders woken. Held changes are
// dropped without telling anyone.
void VirtualMidiBackend::reset()
{
    std::lock_guard<std::mutex> hold(lock);
    sources.clear();
    destinations.clear();
    for (InputPort* port : inputs)
        port->connected.clear();
    packets.clear();
    failures.clear();
    sendsHeld = false;
    sendsReleased.notify_all();
    changesHeld = false;
    heldChanges.clear();
    listsAsked = 0;
}

size_t VirtualMidiBackend::listRequests() const
{
    std::lock_guard<std::mutex> hold(lock);
    return listsAsked;
}

// delivery is held for the whole loop, so a port's disposal on another thread waits. inputs is
// copied under the lock, and the sink runs with the lock released. That lets a read procedure call
// back into the back-end, for example to dispose of a port, which re-enters delivery on this
// thread. The result is 0 even when no port is connected to the source.
OSStatus VirtualMidiBackend::inject(MIDIEndpointRef source, MIDIPacketList const* list)
{
    std::lock_guard<std::recursive_mutex> delivering(delivery);
    std::vector<InputPort*> targets;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!lookUp(kMIDIObjectType_Source, source))
            return kMIDIUnknownEndpoint;
        targets = inputs;
    }
    for (InputPort* port : targets) {
        {
            // A read procedure before this one may have disposed of this port.
            std::lock_guard<std::mutex> hold(lock);
            // The port must still be registered and still connected to this source when its turn
            // comes.
            if (std::find(inputs.begin(), inputs.end(), port) == inputs.end() || !port->connected.count(source))
                continue;
        }
        port->sink.received(source, list);
    }
    return 0;
}

std::vector<VirtualMidiPacket> VirtualMidiBackend::sent() const
{
    std::lock_guard<std::mutex> hold(lock);
    return packets;
}

void VirtualMidiBackend::fail(VirtualMidiCall call, OSStatus status)
{
    std::lock_guard<std::mutex> hold(lock);
    failures[call] = status;
}

// While sends are held, every record call waits. Releasing wakes all the waiting senders at once.
void VirtualMidiBackend::holdSends(bool hold)
{
    std::lock_guard<std::mutex> holding(lock);
    sendsHeld = hold;
    sendsReleased.notify_all();
}

// On release, queued changes go out in the order they were queued.
void VirtualMidiBackend::holdChanges(bool hold)
{
    std::lock_guard<std::mutex> holding(lock);
    changesHeld = hold;
    if (hold)
        return;
    for (MidiObjectChange const& change : heldChanges)
        tellClients(change);
    heldChanges.clear();
}

bool VirtualMidiBackend::logTo(std::string const& path)
{
    // The file is opened before the lock is taken. If it fails to open, the old log is still
    // closed, logging stops, and the call returns false.
    std::FILE* opened = std::fopen(path.c_str(), "a");
    std::lock_guard<std::mutex> hold(lock);
    if (log)
        std::fclose(log);
    log = opened;
    return opened != nullptr;
}

std::vector<MidiEndpointInfo> VirtualMidiBackend::endpoints(MIDIObjectType type)
{
    std::lock_guard<std::mutex> hold(lock);
    // Each call is counted; listRequests reports the total so a caller can check how often the
    // lists were asked for.
    ++listsAsked;
    return listOf(type);
}

OSStatus VirtualMidiBackend::createClient(std::string const& /*name*/, MidiClientEvents* events,
                                          std::unique_ptr<MidiBackendClient>& client)
{
    std::lock_guard<std::mutex> hold(lock);
    OSStatus status = failure(VirtualMidiCall::CreateClient);
    if (status != 0)
        return status;
    auto created = std::make_unique<Client>(*this, events);
    if (events)
        listeners.push_back(created.get());
    client = std::move(created);
    return 0;
}

std::vector<MidiEndpointInfo>& VirtualMidiBackend::listOf(MIDIObjectType type)
{
    // Any type other than Source selects destinations.
    return type == kMIDIObjectType_Source ? sources : destinations;
}

std::vector<MidiEndpointInfo> const& VirtualMidiBackend::listOf(MIDIObjectType type) const
{
    return type == kMIDIObjectType_Source ? sources : destinations;
}

MidiEndpointInfo const* VirtualMidiBackend::lookUp(MIDIObjectType type, MIDIEndpointRef endpoint) const
{
    for (auto const& info : listOf(type))
        if (info.endpoint == endpoint)
            return &info;
    return nullptr;
}

OSStatus VirtualMidiBackend::failure(VirtualMidiCall call) const
{
    auto found = failures.find(call);
    return found == failures.end() ? 0 : found->second;
}

// With a destination D, endpointStatus(Source, D) finds D only in the other list and gives
// kMIDIWrongEndpointType. A reference in neither list gives kMIDIUnknownEndpoint.
OSStatus VirtualMidiBackend::endpointStatus(MIDIObjectType wanted, MIDIEndpointRef endpoint) const
{
    if (lookUp(wanted, endpoint))
        return 0;
    MIDIObjectType other = wanted == kMIDIObjectType_Source ? kMIDIObjectType_Destination : kMIDIObjectType_Source;
    return lookUp(other, endpoint) ? kMIDIWrongEndpointType : kMIDIUnknownEndpoint;
}

// Callers hold lock. Each listener gets the change and then a default-constructed
// MidiObjectChange.
void VirtualMidiBackend::tellClients(MidiObjectChange const& change)
{
    if (changesHeld) {
        heldChanges.push_back(change);
        return;
    }
    for (Client* client : listeners) {
        client->events->changed(change);
        client->events->changed(MidiObjectChange{});
    }
}

// wait releases the lock while sends are held, so other calls keep working. Once sends are
// released, the checks run in order: injected Send failure first, then the destination. Data is
// copied, so the caller may reuse its buffer. Log lines give each byte as two uppercase hex
// digits, separated by spaces: bytes 0x90 and 0x3C give "90 3C". Each line is flushed.
OSStatus VirtualMidiBackend::record(MIDIEndpointRef destination, MIDITimeStamp time, Byte const* data, size_t length)
{
    std::unique_lock<std::mutex> hold(lock);
    sendsReleased.wait(hold, [this] { return !sendsHeld; });
    OSStatus status = failure(VirtualMidiCall::Send);
    if (status == 0)
        status = endpointStatus(kMIDIObjectType_Destination, destination);
    if (status != 0)
        return status;
    packets.push_back({destination, time, std::vector<Byte>(data, data + length)});
    if (log) {
        static char const digits[] = "0123456789ABCDEF";
        std::string line;
        for (size_t i = 0; i < length; ++i) {
            line += i ? " " : "";
            line += digits[data[i] >> 4];
            line += digits[data[i] & 15];
        }
        line += '\n';
        std::fputs(line.c_str(), log);
        std::fflush(log);
    }
    return 0;
}

void VirtualMidiBackend::forget(Client* client)
{
    std::lock_guard<std::mutex> hold(lock);
    listeners.erase(std::remove(listeners.begin(), listeners.end(), client), listeners.end());
}

void VirtualMidiBackend::forget(InputPort* port)
{
    std::lock_guard<std::recursive_mutex> delivering(delivery);
    // delivery is taken before lock, the same order inject uses, so the two cannot deadlock.
    std::lock_guard<std::mutex> hold(lock);
    inputs.erase(std::remove(inputs.begin(), inputs.end(), port), inputs.end());
}

VirtualMidiBackend* virtualMidiBackend()
{
    // Null when the installed back-end is of another type.
    return dynamic_cast<VirtualMidiBackend*>(&midiBackend());
}
