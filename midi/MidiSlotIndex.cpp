#include "midi/MidiSlotIndex.h"

namespace Tr {

namespace {

std::string named(MidiDeviceDescriptor const& desc)
{
    return std::string(desc.name.c_str()) + '\0' + desc.publicName.c_str() + '\0';
}

// Matches compares a descriptor with identifiers by them, ignoring case, and one
// without by its duplicate number: a key for either way.
std::string byIds(MidiDeviceDescriptor const& desc)
{
    return named(desc) + 'I' + desc.interfaceId.toUpper().c_str() + '\0' + desc.serial.toUpper().c_str();
}

std::string byNumber(MidiDeviceDescriptor const& desc)
{
    return named(desc) + 'D' + std::to_string(desc.duplicateNumber);
}

std::string identityOf(MidiDeviceDescriptor const& held)
{
    return held.interfaceId.isEmpty() && held.serial.isEmpty() ? byNumber(held) : byIds(held);
}

} // namespace

void MidiSlotIndex::add(int position, MidiDeviceDescriptor const& held)
{
    byShown[held.GetName().c_str()].push_back(position);
    byIdentity[identityOf(held)].push_back(position);
}

std::vector<int> const& MidiSlotIndex::shownAs(BString const& shown) const
{
    return at(byShown, shown.c_str());
}

std::vector<int> MidiSlotIndex::matchCandidates(MidiDeviceDescriptor const& port) const
{
    std::vector<int> candidates = at(byIdentity, byIds(port));
    std::vector<int> const& numbered = at(byIdentity, byNumber(port));
    candidates.insert(candidates.end(), numbered.begin(), numbered.end());
    return candidates;
}

std::vector<int> const& MidiSlotIndex::at(std::unordered_map<std::string, std::vector<int>> const& map,
                                          std::string const& key) const
{
    static std::vector<int> const none;
    auto found = map.find(key);
    return found == map.end() ? none : found->second;
}

} // namespace Tr
