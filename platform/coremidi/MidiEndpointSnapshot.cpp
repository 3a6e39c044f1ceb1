#include "platform/coremidi/MidiEndpointSnapshot.h"

MidiEndpointSnapshot::MidiEndpointSnapshot(MidiBackend& backend) : backend(backend) {}

ItemCount MidiEndpointSnapshot::count(MIDIObjectType type)
{
    return take(type)->endpoints.size();
}

MIDIEndpointRef MidiEndpointSnapshot::at(MIDIObjectType type, ItemCount index)
{
    auto list = latest(type);
    if (!list)
        list = take(type);
    return index < list->endpoints.size() ? list->endpoints[index].endpoint : 0;
}

std::optional<MidiFoundObject> MidiEndpointSnapshot::find(MIDIObjectRef ref)
{
    if (ref == 0)
        return std::nullopt;
    // An endpoint gone since its list was taken answers as it was then, until a list
    // is taken afresh, by a count or by a look-up of an unknown object on any thread:
    // a rescan's look-ups see one list only while no other thread does either.
    if (auto found = findTaken(ref))
        return found;
    take(kMIDIObjectType_Source);
    take(kMIDIObjectType_Destination);
    return findTaken(ref);
}

std::shared_ptr<MidiEndpointSnapshot::List const> MidiEndpointSnapshot::take(MIDIObjectType type)
{
    std::lock_guard<std::mutex> taking(takeLock);
    auto list = std::make_shared<List>();
    list->endpoints = backend.endpoints(type);
    list->objects.reserve(3 * list->endpoints.size());
    for (size_t i = 0; i < list->endpoints.size(); ++i) {
        MidiEndpointInfo const& info = list->endpoints[i];
        list->objects.try_emplace(info.endpoint, type, i);
        if (info.entity)
            list->objects.try_emplace(info.entity, kMIDIObjectType_Entity, i);
        if (info.device)
            list->objects.try_emplace(info.device, kMIDIObjectType_Device, i);
    }
    std::lock_guard<std::mutex> hold(lock);
    (type == kMIDIObjectType_Source ? sources : destinations) = list;
    return list;
}

std::shared_ptr<MidiEndpointSnapshot::List const> MidiEndpointSnapshot::latest(MIDIObjectType type)
{
    std::lock_guard<std::mutex> hold(lock);
    return type == kMIDIObjectType_Source ? sources : destinations;
}

std::optional<MidiFoundObject> MidiEndpointSnapshot::findTaken(MIDIObjectRef ref)
{
    for (MIDIObjectType type : {kMIDIObjectType_Source, kMIDIObjectType_Destination}) {
        auto list = latest(type);
        if (!list)
            continue;
        auto found = list->objects.find(ref);
        if (found != list->objects.end())
            return MidiFoundObject{found->second.first, list->endpoints[found->second.second]};
    }
    return std::nullopt;
}
