/*
 * Provides the CoreMIDI client, port, endpoint, property and send calls on top of a MIDI back-end.
 * It hands out its own refs from one counter and keeps each client's and port's state in a
 * registry that is never destroyed. A client's back-end notifications become closures posted to
 * the event queue of the thread that created it, where deliver rebuilds the CoreMIDI notification
 * for the notify procedure. A port's incoming packets reach its read procedure through received,
 * together with the refCon given when the source was connected. Endpoint counts, refs and
 * properties come from a snapshot of the back-end's endpoints. Disposal takes an object out of the
 * registry first, then waits under the object's own locks for any running notification, send or
 * read.
 */
#include "platform/coremidi/MIDIServices.h"

#include "platform/carbon/CarbonEvents.h"
#include "platform/corefoundation/Utf8Text.h"
#include "platform/coremidi/MidiBackend.h"
#include "platform/coremidi/MidiEndpointSnapshot.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Made with a Create call, so the caller owns the result and must release it; the four
// property-name constants made from it live for the whole program.
CFStringRef makeString(std::string const& text)
{
    return CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8);
}

std::string textOf(CFStringRef string)
{
    // The buffer holds the maximum UTF-8 size for the string's length plus one byte for the
    // terminator; a failed conversion gives an empty text.
    CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8);
    if (!string || size < 0)
        return {};
    std::vector<char> buffer(size_t(size) + 1);
    return CFStringGetCString(string, buffer.data(), size + 1, kCFStringEncodingUTF8) ? buffer.data() : "";
}

// A client of ours. Its notifications are posted to the event queue of the thread
// that created it and delivered there while the client lives.
class ClientState : public MidiClientEvents, public std::enable_shared_from_this<ClientState> {
public:
    // Only a client with a notify procedure records an event queue, and MIDIClientCreate hands
    // this object to the back-end as its events only in that case.
    ClientState(MIDINotifyProc proc, void* refCon)
        : proc(proc), refCon(refCon), queue(proc ? GetCurrentEventQueue() : nullptr)
    {
    }

    void changed(MidiObjectChange const& change) override
    {
        // The closure holds a shared pointer, so the state outlives MIDIClientDispose until the
        // posted closure has run; deliver then finds alive false and drops the change. The change
        // is copied into the closure.
        PostClosureToQueue(queue, [self = shared_from_this(), change] { self->deliver(change); });
    }

    // Waits for a running notify procedure; none is called afterwards.
    void silence()
    {
        // Taking delivery waits for a deliver running on another thread. On the notify procedure's
        // own thread, the recursive mutex lets disposal go ahead.
        std::lock_guard<std::recursive_mutex> hold(delivery);
        alive = false;
    }

    // Guards backend: ports are made while it exists, and disposal takes it away.
    std::mutex portsLock;
    std::unique_ptr<MidiBackendClient> backend;

private:
    void deliver(MidiObjectChange const& change)
    {
        std::lock_guard<std::recursive_mutex> hold(delivery);
        if (!alive)
            return;
        // Each message is rebuilt as the CoreMIDI structure its type expects, with messageSize set
        // to that structure's size, and is passed on as a plain MIDINotification pointer.
        switch (change.message) {
        case kMIDIMsgObjectAdded:
        case kMIDIMsgObjectRemoved: {
            MIDIObjectAddRemoveNotification message{change.message, sizeof message, change.parent, change.parentType,
                                                    change.child, change.childType};
            proc(reinterpret_cast<MIDINotification const*>(&message), refCon);
            break;
        }
        case kMIDIMsgPropertyChanged: {
            // The property name is a new CFString made for this call only and released as soon as
            // the procedure returns, so a procedure that keeps it must retain it.
            CFStringRef name = makeString(change.property);
            MIDIObjectPropertyChangeNotification message{change.message, sizeof message, change.child,
                                                         change.childType, name};
            proc(reinterpret_cast<MIDINotification const*>(&message), refCon);
            CFRelease(name);
            break;
        }
        // Any other message carries only its id and size.
        default: {
            MIDINotification message{change.message, sizeof message};
            proc(&message, refCon);
            break;
        }
        }
    }

    MIDINotifyProc const proc;
    void* const refCon;
    EventQueueRef const queue;
    // Held while the notify procedure runs; recursive, since it may dispose of its client.
    std::recursive_mutex delivery;
    bool alive = true; // guarded by delivery
};

// A port of ours: an output port, or an input port whose read procedure hears its
// connected sources.
class PortState : public MidiInputSink, public std::enable_shared_from_this<PortState> {
public:
    PortState(MIDIClientRef client, MIDIReadProc readProc, void* refCon)
        : client(client), readProc(readProc), refCon(refCon)
    {
    }

    void received(MIDIEndpointRef source, MIDIPacketList const* list) override
    {
        // The read procedure may dispose of this port.
        auto self = shared_from_this();
        // connection receives the connRefCon that MIDIPortConnectSource recorded for this source.
        void* connection = nullptr;
        {
            // Only the lookup is done under the lock, so the read procedure may connect,
            // disconnect or dispose of this port without blocking on the non-recursive mutex.
            // Packets from a source that is not connected, or was disconnected meanwhile, are
            // dropped.
            std::lock_guard<std::mutex> hold(lock);
            auto found = connections.find(source);
            if (found == connections.end())
                return;
            connection = found->second;
        }
        readProc(list, refCon, connection);
    }

    // The ref of the owning client, which MIDIClientDispose matches to find the client's ports.
    MIDIClientRef const client;
    // Null for an output port.
    MIDIReadProc const readProc;
    void* const refCon;

    // Guards the three below, and is held while the port sends.
    std::mutex lock;
    std::unique_ptr<MidiBackendOutputPort> output;
    std::unique_ptr<MidiBackendInputPort> input;
    // Maps each source to the connRefCon given to MIDIPortConnectSource; only sources listed here
    // reach the read procedure.
    std::map<MIDIEndpointRef, void*> connections;
};

struct Registry {
    // Guards the two maps only; the functions here release it before taking a state's own lock.
    std::mutex lock;
    std::map<MIDIClientRef, std::shared_ptr<ClientState>> clients;
    std::map<MIDIPortRef, std::shared_ptr<PortState>> ports;
};

// Never destroyed: threads may make MIDI calls while the program exits.
Registry& registry()
{
    static Registry* instance = new Registry;
    return *instance;
}

template <class Map>
typename Map::mapped_type lookUp(Map const& map, MIDIObjectRef ref)
{
    // Returns a copy of the shared pointer, so the state stays alive after the lock is released,
    // even if another thread takes it out of the registry meanwhile.
    std::lock_guard<std::mutex> hold(registry().lock);
    auto found = map.find(ref);
    return found == map.end() ? nullptr : found->second;
}

// Takes the object out of the registry; null when it is not there.
template <class Map>
typename Map::mapped_type takeOut(Map& map, MIDIObjectRef ref)
{
    std::lock_guard<std::mutex> hold(registry().lock);
    auto found = map.find(ref);
    if (found == map.end())
        return nullptr;
    // Moved out, so the caller may hold the last reference.
    auto object = std::move(found->second);
    map.erase(found);
    return object;
}

// Waits for a running send or read procedure; afterwards the port neither sends
// nor receives. The back-end's input port goes outside the lock, which a delivery
// that it waits for may be about to take.
void closePort(PortState& port)
{
    std::unique_ptr<MidiBackendInputPort> input;
    {
        std::lock_guard<std::mutex> hold(port.lock);
        input = std::move(port.input);
        port.output.reset();
        // With the connections cleared, any delivery that looks up its source after this point is
        // dropped.
        port.connections.clear();
    }
    input.reset();
}

MIDIPortRef addPort(std::shared_ptr<PortState> port)
{
    // The ref is drawn from the atomic counter before the registry lock is taken.
    MIDIPortRef ref = newMidiObjectRef();
    std::lock_guard<std::mutex> hold(registry().lock);
    registry().ports[ref] = std::move(port);
    return ref;
}

// Makes a port of the client through its back-end client, under the client's lock.
template <class Make>
OSStatus makePort(MIDIClientRef client, MIDIPortRef* outPort, Make const& make)
{
    // A null out-pointer gives paramErr; otherwise *outPort stays 0 unless the port is made.
    if (!outPort)
        return paramErr;
    *outPort = 0;
    auto state = lookUp(registry().clients, client);
    if (!state)
        return kMIDIInvalidClient;
    std::lock_guard<std::mutex> hold(state->portsLock);
    // Checked again under portsLock, because MIDIClientDispose may have taken the back-end between
    // the lookup and this point. Since portsLock is held while the port is registered, either the
    // port is in the registry before disposal sweeps the client's ports, or it sees no back-end
    // and is never made.
    if (!state->backend)
        return kMIDIInvalidClient;
    std::shared_ptr<PortState> port;
    OSStatus status = make(*state->backend, port);
    if (status == 0)
        *outPort = addPort(std::move(port));
    return status;
}

// Runs the call with the input port under its lock; kMIDIInvalidPort for any other port.
template <class Call>
OSStatus onInputPort(MIDIPortRef port, Call const& call)
{
    auto state = lookUp(registry().ports, port);
    if (!state)
        return kMIDIInvalidPort;
    std::lock_guard<std::mutex> hold(state->lock);
    // An output port has no back-end input, so it gets kMIDIInvalidPort, as does a port that is
    // already closed.
    return state->input ? call(*state) : kMIDIInvalidPort;
}

// Never destroyed, like the back-end whose lists it keeps.
MidiEndpointSnapshot& endpointSnapshot()
{
    // Built on first use from the back-end's endpoint lists.
    static MidiEndpointSnapshot* instance = new MidiEndpointSnapshot(midiBackend());
    return *instance;
}

bool isEndpoint(MIDIObjectType type)
{
    return type == kMIDIObjectType_Source || type == kMIDIObjectType_Destination;
}

// The unique id of any object, or the name, model or manufacturer of an endpoint;
// kMIDIUnknownProperty for any other property, and for one that is empty.
struct PropertyValue {
    bool isText = true;
    std::string text;
    SInt32 number = 0;
};

OSStatus propertyOf(MIDIObjectRef object, CFStringRef property, PropertyValue& value)
{
    auto found = endpointSnapshot().find(object);
    if (!found)
        return kMIDIObjectNotFound;
    MidiEndpointInfo const& info = found->info;
    std::string name = textOf(property);
    // Example: uniqueID asked of an entity gives info.entityUniqueId, asked of a device gives
    // info.deviceUniqueId, and asked of any other type gives the object's own uniqueId.
    if (name == "uniqueID") {
        value.isText = false;
        value.number = found->type == kMIDIObjectType_Entity   ? info.entityUniqueId
                       : found->type == kMIDIObjectType_Device ? info.deviceUniqueId
                                                               : info.uniqueId;
        return 0;
    }
    // Text properties exist only for sources and destinations; asking an entity for its name
    // leaves value.text empty and gives kMIDIUnknownProperty.
    if (isEndpoint(found->type))
        value.text = name == "name"           ? info.name
                     : name == "model"        ? info.model
                     : name == "manufacturer" ? info.manufacturer
                                              : "";
    return value.text.empty() ? kMIDIUnknownProperty : 0;
}

} // namespace

// These are made once and never released. propertyOf compares properties by their text, so a
// caller's own CFString "name" works as well as this constant.
const CFStringRef kMIDIPropertyName = makeString("name");
const CFStringRef kMIDIPropertyModel = makeString("model");
const CFStringRef kMIDIPropertyManufacturer = makeString("manufacturer");
const CFStringRef kMIDIPropertyUniqueID = makeString("uniqueID");

MIDIObjectRef newMidiObjectRef()
{
    // One counter serves clients and ports, so no two objects share a ref. It starts above 0, the
    // value the create functions leave in their out-parameter on failure.
    static std::atomic<MIDIObjectRef> next{0x100};
    return next.fetch_add(1);
}

OSStatus MIDIClientCreate(CFStringRef name, MIDINotifyProc notifyProc, void* notifyRefCon, MIDIClientRef* outClient)
{
    if (!outClient)
        return paramErr;
    *outClient = 0;
    // Made before the back-end client, which takes it as its event sink; on failure it is dropped
    // and nothing is registered.
    auto state = std::make_shared<ClientState>(notifyProc, notifyRefCon);
    // On success the back-end fills state->backend.
    OSStatus status = midiBackend().createClient(textOf(name), notifyProc ? state.get() : nullptr, state->backend);
    if (status != 0)
        return status;
    MIDIClientRef ref = newMidiObjectRef();
    std::lock_guard<std::mutex> hold(registry().lock);
    // *outClient is set only once the client is registered.
    registry().clients[ref] = std::move(state);
    *outClient = ref;
    return 0;
}

OSStatus MIDIClientDispose(MIDIClientRef client)
{
    // Taken out first, so no later call finds this client or makes a port of it.
    auto state = takeOut(registry().clients, client);
    if (!state)
        return kMIDIInvalidClient;
    // After this, no notification reaches the notify procedure, not even one already posted.
    state->silence();
    std::unique_ptr<MidiBackendClient> backend;
    {
        std::lock_guard<std::mutex> hold(state->portsLock);
        // Taken under portsLock, so a makePort running now has either finished registering its
        // port, which the sweep below then finds, or will find no back-end.
        backend = std::move(state->backend);
    }
    std::vector<std::shared_ptr<PortState>> ports;
    {
        std::lock_guard<std::mutex> hold(registry().lock);
        // The client's ports are removed under the registry lock and closed after it is released,
        // since closing waits on each port's own lock and on its deliveries.
        for (auto it = registry().ports.begin(); it != registry().ports.end();) {
            if (it->second->client != client) {
                ++it;
                continue;
            }
            ports.push_back(it->second);
            it = registry().ports.erase(it);
        }
    }
    // The back-end client held in backend is destroyed only when the function returns, after every
    // one of its ports is closed.
    for (auto& port : ports)
        closePort(*port);
    return 0;
}

OSStatus MIDIInputPortCreate(MIDIClientRef client, CFStringRef name, MIDIReadProc readProc, void* refCon,
                             MIDIPortRef* outPort)
{
    // An input port needs a read procedure; without one the call returns paramErr before the
    // client is looked up.
    if (!readProc)
        return paramErr;
    return makePort(client, outPort, [&](MidiBackendClient& backend, std::shared_ptr<PortState>& port) {
        // The back-end gets the state as the sink for its received calls and fills port->input.
        port = std::make_shared<PortState>(client, readProc, refCon);
        return backend.createInputPort(textOf(name), *port, port->input);
    });
}

OSStatus MIDIOutputPortCreate(MIDIClientRef client, CFStringRef name, MIDIPortRef* outPort)
{
    return makePort(client, outPort, [&](MidiBackendClient& backend, std::shared_ptr<PortState>& port) {
        // An output port has no read procedure, and no back-end input port ever calls its
        // received.
        port = std::make_shared<PortState>(client, nullptr, nullptr);
        return backend.createOutputPort(textOf(name), port->output);
    });
}

OSStatus MIDIPortConnectSource(MIDIPortRef port, MIDIEndpointRef source, void* connRefCon)
{
    return onInputPort(port, [&](PortState& state) {
        // Runs under the port's lock. The refCon is recorded only when the back-end connected, and
        // connecting a source again replaces its refCon.
        OSStatus status = state.input->connect(source);
        if (status == 0)
            state.connections[source] = connRefCon;
        return status;
    });
}

OSStatus MIDIPortDisconnectSource(MIDIPortRef port, MIDIEndpointRef source)
{
    return onInputPort(port, [&](PortState& state) -> OSStatus {
        // A source that was never connected gives kMIDINoConnection without reaching the back-end;
        // erasing it first stops its deliveries at once.
        if (!state.connections.erase(source))
            return kMIDINoConnection;
        state.input->disconnect(source);
        return 0;
    });
}

OSStatus MIDIPortDispose(MIDIPortRef port)
{
    // Taken out first, so later calls with this ref fail with kMIDIInvalidPort while closePort
    // waits for any running send or read.
    auto state = takeOut(registry().ports, port);
    if (!state)
        return kMIDIInvalidPort;
    closePort(*state);
    return 0;
}

ItemCount MIDIGetNumberOfSources()
{
    // Counts and refs come from the snapshot rather than straight from the back-end.
    return endpointSnapshot().count(kMIDIObjectType_Source);
}

MIDIEndpointRef MIDIGetSource(ItemCount index)
{
    return endpointSnapshot().at(kMIDIObjectType_Source, index);
}

ItemCount MIDIGetNumberOfDestinations()
{
    return endpointSnapshot().count(kMIDIObjectType_Destination);
}

MIDIEndpointRef MIDIGetDestination(ItemCount index)
{
    return endpointSnapshot().at(kMIDIObjectType_Destination, index);
}

OSStatus MIDIEndpointGetEntity(MIDIEndpointRef endpoint, MIDIEntityRef* outEntity)
{
    if (!outEntity)
        return paramErr;
    // Only a source or destination has an entity, and an entity of 0 counts as not found.
    auto found = endpointSnapshot().find(endpoint);
    *outEntity = found && isEndpoint(found->type) ? found->info.entity : 0;
    return *outEntity ? 0 : kMIDIObjectNotFound;
}

OSStatus MIDIEntityGetDevice(MIDIEntityRef entity, MIDIDeviceRef* outDevice)
{
    if (!outDevice)
        return paramErr;
    // Only an entity has a device.
    auto found = endpointSnapshot().find(entity);
    *outDevice = found && found->type == kMIDIObjectType_Entity ? found->info.device : 0;
    return *outDevice ? 0 : kMIDIObjectNotFound;
}

OSStatus MIDIObjectGetStringProperty(MIDIObjectRef object, CFStringRef property, CFStringRef* outString)
{
    if (!outString)
        return paramErr;
    *outString = nullptr;
    // Example: uniqueID asked for as a string gives kMIDIWrongPropertyType, and an unknown object
    // gives kMIDIObjectNotFound.
    PropertyValue value;
    OSStatus status = propertyOf(object, property, value);
    if (status != 0 || !value.isText)
        return status != 0 ? status : kMIDIWrongPropertyType;
    // Our back-ends hand names over as bytes; a string property is always text.
    *outString = makeString(platform_text::wellFormedUtf8(value.text));
    // The string is made with a Create call and owned by the caller; the result is null when it
    // cannot be made.
    return *outString ? 0 : kMIDIUnknownProperty;
}

OSStatus MIDIObjectGetIntegerProperty(MIDIObjectRef object, CFStringRef property, SInt32* outValue)
{
    if (!outValue)
        return paramErr;
    PropertyValue value;
    OSStatus status = propertyOf(object, property, value);
    // A text property asked for as an integer gives kMIDIWrongPropertyType, and *outValue is left
    // unchanged on any failure.
    if (status != 0 || value.isText)
        return status != 0 ? status : kMIDIWrongPropertyType;
    *outValue = value.number;
    return 0;
}

OSStatus MIDISend(MIDIPortRef port, MIDIEndpointRef destination, MIDIPacketList const* list)
{
    if (!list)
        return paramErr;
    auto state = lookUp(registry().ports, port);
    if (!state)
        return kMIDIInvalidPort;
    // The lock is held for the whole list, so closePort waits until the last packet is sent.
    std::lock_guard<std::mutex> hold(state->lock);
    if (!state->output)
        return kMIDIInvalidPort;
    MIDIPacket const* packet = list->packet;
    // MIDIPacketNext steps over each packet's variable length. The first failing packet's status
    // is returned: the packets before it have already been sent, and the rest are not sent.
    for (UInt32 i = 0; i < list->numPackets; ++i, packet = MIDIPacketNext(packet))
        if (OSStatus status = state->output->send(destination, packet->timeStamp, packet->data, packet->length))
            return status;
    return 0;
}
