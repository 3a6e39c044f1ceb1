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
// gives candidates only, which the caller checks as before.
class MidiSlotIndex {
public:
    // The slot at that position holds the descriptor (again, after a change).
    void add(int position, MidiDeviceDescriptor const& held);

    // The positions of the slots that showed that name, in the order added; one may repeat.
    std::vector<int> const& shownAs(BString const& shown) const;
    // The positions of the slots whose descriptor may match the port's, likewise.
    std::vector<int> matchCandidates(MidiDeviceDescriptor const& port) const;

private:
    std::vector<int> const& at(std::unordered_map<std::string, std::vector<int>> const& map,
                               std::string const& key) const;

    std::unordered_map<std::string, std::vector<int>> byShown;
    std::unordered_map<std::string, std::vector<int>> byIdentity;
};

} // namespace Tr
