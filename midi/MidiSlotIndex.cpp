/*
 * Fills and reads two maps from a key to slot positions; a lookup of a key never added returns a
 * shared empty list and leaves the map unchanged.
 */
#include "midi/MidiSlotIndex.h"

namespace Tr {

namespace {

// Matches decides by the remembered descriptor's identifiers where it has any.
std::string identityOf(MidiDeviceDescriptor const& held)
{
    // A held descriptor with neither interface identifier nor serial is filed under its number
    // key, otherwise under its identifiers key.
    return held.interfaceId.isEmpty() && held.serial.isEmpty() ? held.NumberKey() : held.IdsKey();
}

} // namespace

void MidiSlotIndex::add(int position, MidiDeviceDescriptor const& held, MidiDeviceDescriptor const* moved)
{
    byShown[held.GetName().c_str()].push_back(position);
    byIdentity[identityOf(moved ? *moved : held)].push_back(position);
}

std::vector<int> const& MidiSlotIndex::shownAs(BString const& shown) const
{
    return at(byShown, shown.c_str());
}

std::vector<int> MidiSlotIndex::matchCandidates(MidiDeviceDescriptor const& port) const
{
    // matchCandidates looks the port up under both kinds of key, identifier matches first, so it
    // finds a slot however that slot was filed.
    std::vector<int> candidates = at(byIdentity, port.IdsKey());
    std::vector<int> const& numbered = at(byIdentity, port.NumberKey());
    candidates.insert(candidates.end(), numbered.begin(), numbered.end());
    return candidates;
}

std::vector<int> const& MidiSlotIndex::at(std::unordered_map<std::string, std::vector<int>> const& map,
                                          std::string const& key) const
{
    // Function-local static, so returning a reference is valid for absent keys too.
    static std::vector<int> const none;
    auto found = map.find(key);
    return found == map.end() ? none : found->second;
}

} // namespace Tr
