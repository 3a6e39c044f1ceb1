// The numbering of ports of equal names (MidiDeviceFactory::NumberDuplicates), in
// time near-linear in the number of ports: port names may be crafted, and a rescan
// numbers them under the factory's and the manager's locks.
#include "midi/MidiDeviceFactory.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Tr {

namespace {

char const* const intoName = "%s %d";
char const* const shownSuffix = "%s (%d)";

// Names equal ignoring case have one key: only ASCII letters have a case.
std::string keyOf(BString const& text)
{
    return text.toUpper().c_str();
}

// The first port of a group and how many there are so far.
struct Group {
    MidiDeviceDescriptor* first = nullptr;
    int count = 0;

    // Counts the port in; whether an earlier one was there.
    bool join(MidiDeviceDescriptor* desc)
    {
        if (!count)
            first = desc;
        return count++ > 0;
    }
};

// One name's ports, at these positions of the list in list order, get the duplicate
// numbers 1, 2, 3 ...; those that match an earlier one by their identifiers are
// noted at their positions, each followed, when it is the first to match, by the
// port it matched.
void numberGroup(BList<MidiDeviceDescriptor*>& list, std::vector<int> const& positions,
                 std::vector<std::pair<int, MidiDeviceDescriptor*>>& matched)
{
    std::unordered_map<std::string, Group> identities;
    for (size_t k = 0; k < positions.size(); ++k) {
        MidiDeviceDescriptor* desc = list.items[positions[k]];
        desc->duplicateNumber = int(k) + 1;
        if (desc->interfaceId.isEmpty())
            continue;
        Group& identity = identities[desc->IdsKey()];
        if (!identity.join(desc))
            continue;
        matched.emplace_back(positions[k], desc);
        if (identity.count == 2)
            matched.emplace_back(positions[k], identity.first);
    }
}

// The positions of the list's ports, sorted by name ignoring case and in list
// order within a name; their duplicate numbers are cleared.
std::vector<int> positionsByName(BList<MidiDeviceDescriptor*>& list)
{
    std::vector<int> positions;
    for (int i = 0; i < list.count; ++i)
        if (list.items[i]) {
            list.items[i]->duplicateNumber = 0;
            positions.push_back(i);
        }
    std::stable_sort(positions.begin(), positions.end(), [&list](int a, int b) {
        return list.items[a]->name.compareWith(list.items[b]->name, 1) < 0;
    });
    return positions;
}

// Equal names get the duplicate numbers 1, 2, 3 ... in list order; the ports that
// match an earlier port by their identifiers go into renamed, in list order.
// Whether any name occurs twice. The ports are sorted by name rather than hashed:
// most lists hold no equal names, and then nothing more is made.
bool numberEqualNames(BList<MidiDeviceDescriptor*>& list, std::vector<MidiDeviceDescriptor*>& renamed)
{
    std::vector<int> byName = positionsByName(list);
    std::vector<std::pair<int, MidiDeviceDescriptor*>> matched;
    for (auto start = byName.begin(), end = start; start != byName.end(); start = end) {
        BString const& name = list.items[*start]->name;
        end = std::find_if(start, byName.end(), [&](int i) { return !list.items[i]->name.equalsIgnoreCase(name); });
        if (end - start > 1)
            numberGroup(list, std::vector<int>(start, end), matched);
    }
    std::stable_sort(matched.begin(), matched.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
    for (auto const& entry : matched)
        renamed.push_back(entry.second);
    return std::any_of(list.items, list.items + list.count, [](auto* desc) { return desc && desc->duplicateNumber; });
}

// Numbers taken, as runs of consecutive numbers (first -> last), so that the first
// free number from any number on is one look-up.
class TakenNumbers {
public:
    bool empty() const { return runs.empty(); }

    int firstFreeFrom(int number) const
    {
        auto after = runs.upper_bound(number);
        if (after == runs.begin() || std::prev(after)->second < number)
            return number;
        return std::prev(after)->second + 1;
    }

    // Takes a free number, joining the runs beside it.
    void take(int number)
    {
        auto next = runs.upper_bound(number);
        int last = number;
        if (next != runs.end() && next->first == number + 1) {
            last = next->second;
            next = runs.erase(next);
        }
        if (next != runs.begin() && std::prev(next)->second == number - 1)
            std::prev(next)->second = last;
        else
            runs.emplace_hint(next, number, last);
    }

    // Frees a taken number, splitting its run.
    void free(int number)
    {
        auto run = std::prev(runs.upper_bound(number));
        int last = run->second;
        if (run->first == number)
            runs.erase(run);
        else
            run->second = number - 1;
        if (number < last)
            runs.emplace(number + 1, last);
    }

private:
    std::map<int, int> runs;
};

// The number that a name's key bears in one of the two forms, as the format writes
// it ("BASE 12" or "BASE (12)", no leading zero), with that form and base as `run`;
// 0 when it bears none. Numbers of ten digits and more are left out: no list of
// ports reaches them.
int numberIn(std::string const& name, std::string& run)
{
    bool suffixed = !name.empty() && name.back() == ')';
    size_t numberEnd = name.size() - (suffixed ? 1 : 0);
    size_t numberStart = numberEnd;
    while (numberStart > 0 && name[numberStart - 1] >= '0' && name[numberStart - 1] <= '9')
        --numberStart;
    std::string const opening = suffixed ? " (" : " ";
    if (numberStart == numberEnd || numberEnd - numberStart > 9 || name[numberStart] == '0' ||
        numberStart < opening.size() || name.compare(numberStart - opening.size(), opening.size(), opening) != 0)
        return 0;
    run = (suffixed ? shownSuffix : intoName) + name.substr(0, numberStart - opening.size());
    return std::stoi(name.substr(numberStart, numberEnd - numberStart));
}

// The names the ports of a list show, counted ignoring case. The names that bear a
// number after a base are also kept as taken numbers of that form and base, so a
// claim finds the first free number at once, however many are taken.
class ShownNames {
public:
    explicit ShownNames(BList<MidiDeviceDescriptor*> const& list)
    {
        for (int i = 0; i < list.count; ++i)
            if (list.items[i])
                show(list.items[i]->GetName());
    }

    bool shownByAnother(BString const& shown) const { return counts.at(keyOf(shown)) > 1; }

    // One more port shows the name.
    void show(BString const& shown)
    {
        std::string key = keyOf(shown);
        std::string run;
        if (counts[key]++ == 0)
            if (int number = numberIn(key, run))
                taken[run].take(number);
    }

    // A port stops showing the name.
    void release(BString const& shown)
    {
        auto found = counts.find(keyOf(shown));
        if (--found->second > 0)
            return;
        std::string run;
        if (int number = numberIn(found->first, run)) {
            auto numbers = taken.find(run);
            numbers->second.free(number);
            if (numbers->second.empty())
                taken.erase(numbers);
        }
        counts.erase(found);
    }

    // The first number from `from` on that the form (intoName or shownSuffix) puts
    // after the base into a name no port shows; a port shows that name from now on.
    // 0 when that name is too long to make (BString::format gives no text past
    // 32 KB), as every later number's is.
    int claim(char const* form, BString const& base, int from)
    {
        auto numbers = taken.find(form + keyOf(base));
        int number = numbers == taken.end() ? from : numbers->second.firstFreeFrom(from);
        BString name = BString::format(form, base.c_str(), number);
        if (name.isEmpty())
            return 0;
        show(name);
        return number;
    }

private:
    std::unordered_map<std::string, int> counts;
    std::unordered_map<std::string, TakenNumbers> taken;
};

} // namespace

void MidiDeviceFactory::NumberDuplicates(BList<MidiDeviceDescriptor*>& list)
{
    std::vector<MidiDeviceDescriptor*> renamed;
    if (!numberEqualNames(list, renamed))
        return;
    ShownNames shown(list);
    // A port whose numbered name would be too long to make keeps its name and number.
    // A port's own name is never free for its claim, so it is given up after.
    for (MidiDeviceDescriptor* desc : renamed) {
        int number = shown.claim(intoName, desc->name, desc->duplicateNumber);
        if (!number)
            continue;
        shown.release(desc->GetName());
        desc->name = BString::format(intoName, desc->name.c_str(), number);
        desc->duplicateNumber = 0;
    }
    for (int i = 0; i < list.count; ++i) {
        MidiDeviceDescriptor* desc = list.items[i];
        if (!desc || desc->duplicateNumber <= 1 || !shown.shownByAnother(desc->GetName()))
            continue;
        int number = shown.claim(shownSuffix, desc->name, desc->duplicateNumber);
        if (!number)
            continue;
        shown.release(desc->GetName());
        desc->duplicateNumber = number;
    }
}

} // namespace Tr
