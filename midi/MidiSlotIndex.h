#pragma once

#include "foundation/BString.h"
#include "midi/MidiDeviceDescriptor.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace Tr {

// The slots of one list by what a rescan looks a port's slots up by: the shown
// name, and what MidiDeviceDescriptor::Matches compares. Made once a pass, so that
// finding the slots of every port costs no walk through every slot for each. It
// gives candidates only, which the caller checks. A slot is not taken out when its
// descriptor changes: it is added again under the new keys.
class MidiSlotIndex {
public:
    // The slot at that position holds the descriptor, and `moved` is the port that
    // moved away from it or null. Such a slot is a match candidate only under the
    // key of that port, which alone may match it.
    void add(int position, MidiDeviceDescriptor const& held, MidiDeviceDescriptor const* moved);

    // The positions of the slots that showed that name, in the order added; one may repeat.
    std::vector<int> const& shownAs(BString const& shown) const;
    // The positions of the slots that may match the port, likewise.
    std::vector<int> matchCandidates(MidiDeviceDescriptor const& port) const;

private:
    std::vector<int> const& at(std::unordered_map<std::string, std::vector<int>> const& map,
                               std::string const& key) const;

    std::unordered_map<std::string, std::vector<int>> byShown;
    std::unordered_map<std::string, std::vector<int>> byIdentity;
};

} // namespace Tr
