#pragma once

// The back-end's lists of sources and destinations as last taken, so that a rescan
// (a count, then a look-up per index, property, entity and device) asks the
// back-end for each list once, not once per look-up. A count takes its list
// afresh; look-ups answer from the lists taken last. Safe to call from any thread:
// each list taken is kept whole and never changed, and replaced as a whole.

#include "platform/coremidi/MidiBackend.h"

#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

// An endpoint, entity or device, with the endpoint it was found through.
struct MidiFoundObject {
    MIDIObjectType type;
    MidiEndpointInfo info;
};

class MidiEndpointSnapshot {
public:
    explicit MidiEndpointSnapshot(MidiBackend& backend);

    // Takes the back-end's list of sources (kMIDIObjectType_Source) or destinations
    // afresh; its length.
    ItemCount count(MIDIObjectType type);
    // The endpoint at the index of the list of that type taken last (taken now when
    // none was); 0 past its end.
    MIDIEndpointRef at(MIDIObjectType type, ItemCount index);
    // The object in the lists taken last, sources first; a reference found in
    // neither takes both afresh and is looked for once more.
    std::optional<MidiFoundObject> find(MIDIObjectRef ref);

private:
    struct List {
        std::vector<MidiEndpointInfo> endpoints;
        // Each endpoint, entity and device reference: its kind, and the position of
        // the first endpoint that has it.
        std::unordered_map<MIDIObjectRef, std::pair<MIDIObjectType, size_t>> objects;
    };

    std::shared_ptr<List const> take(MIDIObjectType type);
    std::shared_ptr<List const> latest(MIDIObjectType type);
    std::optional<MidiFoundObject> findTaken(MIDIObjectRef ref);

    MidiBackend& backend;
    // Lists are taken one at a time, so that none replaces one taken after it.
    std::mutex takeLock;
    // Guards the two lists below (the pointers; the lists themselves never change).
    std::mutex lock;
    std::shared_ptr<List const> sources;
    std::shared_ptr<List const> destinations;
};
