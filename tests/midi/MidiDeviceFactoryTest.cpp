#include "midi/MidiDeviceFactory.h"

#include "tests/foundation/TestClock.h"
#include "tests/foundation/WaitUntil.h"
#include "tests/midi/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include <unistd.h>

using namespace miditest;

namespace {

class CountedDescriptor : public Tr::MidiDeviceDescriptor {
public:
    explicit CountedDescriptor(int& deleted) : deleted(deleted) {}
    ~CountedDescriptor() override { ++deleted; }

private:
    int& deleted;
};
} // namespace

TEST(MidiDeviceFactory, EqualNamesAreNumberedInListOrder)
{
    TestFactory factory;
    factory.outputs = {{"A"}, {"a"}, {"A"}, {"B"}};
    EXPECT_EQ((std::vector<std::string>{"A", "a (2)", "A (3)", "B"}), factory.displayNames(0));
    std::vector<int> numbers;
    for (int i = 0; i < 4; ++i)
        numbers.push_back(factory.getDevice(false, i)->duplicateNumber);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 0}), numbers);
}

TEST(MidiDeviceFactory, PortsEqualInNameAndIdsGetTheirNumberIntoTheName)
{
    TestFactory factory;
    factory.inputs = {{"Port", "0000000A", "000000B0"}, {"Port", "0000000A", "000000B0"}, {"Port", "0000000C", "000000B0"}};
    factory.outputs = {{"Port", "0000000A", "000000B0"}};
    EXPECT_EQ((std::vector<std::string>{"Port 1", "Port 2", "Port (3)"}), factory.displayNames(1));
    EXPECT_EQ((std::vector<std::string>{"Port"}), factory.displayNames(0));
    EXPECT_EQ(0, factory.getDevice(true, 0)->duplicateNumber);
}

// Two "Synth" beside a "Synth 2": every port keeps a name of its own, and a port
// whose own name collides with nothing keeps it.
TEST(MidiDeviceFactory, ANumberThatWouldShowATwinUnderAnotherPortsNameIsPassedOver)
{
    struct {
        char const* name;
        std::vector<PortSpec> ports;
        std::vector<std::string> shown;
    } const cases[] = {
        {"twins with ids", {{"Synth", "0000000A", "000000B0"}, {"Synth", "0000000A", "000000B0"}, {"Synth 2"}},
         {"Synth 1", "Synth 3", "Synth 2"}},
        {"twins without ids", {{"Synth"}, {"Synth"}, {"Synth (2)"}}, {"Synth", "Synth (3)", "Synth (2)"}},
        {"three twins and two taken numbers",
         {{"A", "0000000A", "000000B0"}, {"A 2"}, {"A", "0000000A", "000000B0"}, {"A 3"}, {"A", "0000000A", "000000B0"}},
         {"A 1", "A 2", "A 4", "A 3", "A 5"}},
        {"a number that renamed twins give up is taken again",
         {{"Synth", "A", "B"}, {"Synth", "A", "B"}, {"Synth 2"}, {"Synth 3", "C", "D"}, {"Synth 3", "C", "D"}, {"Synth", "A", "B"}},
         {"Synth 1", "Synth 4", "Synth 2", "Synth 3 1", "Synth 3 2", "Synth 3"}},
        {"two pairs of twins of one name, interleaved; ids ignore case",
         {{"X", "A", "B"}, {"X", "C", "D"}, {"X", "a", "b"}, {"X", "C", "D"}, {"X 3"}},
         {"X 1", "X 2", "X 4", "X 5", "X 3"}},
        {"taken names that differ only in case",
         {{"Synth", "A", "B"}, {"Synth", "A", "B"}, {"synth 2"}, {"Keys"}, {"Keys"}, {"KEYS (2)"}},
         {"Synth 1", "Synth 3", "synth 2", "Keys", "Keys (3)", "KEYS (2)"}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TestFactory factory;
        factory.outputs = c.ports;
        EXPECT_EQ(c.shown, factory.displayNames(0));
    }
}

// Names whose numbered forms pass the longest text a format makes (32 KB) cannot
// be told apart by a number: the numbering ends, and each such port keeps its name
// and number (showing, above number 1, the empty name GetName then gives).
TEST(MidiDeviceFactory, NamesTooLongToBearANumberKeepTheirNameAndNumber)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string const longest(32765, 'n'); // with " 9" the longest text, with " (2)" too long
    auto numbered = [&](int number) { return longest + " " + std::to_string(number); };
    std::vector<PortSpec> tenTwins(10, {longest, "A", "B"});
    tenTwins.emplace_back(numbered(5));
    std::vector<std::pair<std::string, int>> tenNumbered;
    for (int number : {1, 2, 3, 4, 6, 7, 8, 9})
        tenNumbered.emplace_back(numbered(number), 0);
    tenNumbered.insert(tenNumbered.end(), {{longest, 9}, {longest, 10}, {numbered(5), 0}});
    struct {
        char const* name;
        std::vector<PortSpec> ports;
        std::vector<std::pair<std::string, int>> numbers;
    } const cases[] = {
        {"twins without ids", {{longest}, {longest}, {longest}}, {{longest, 1}, {longest, 2}, {longest, 3}}},
        {"ten twins with ids beside a taken number", tenTwins, tenNumbered},
    };
    // The cases numbered wrongly, each named on the error output.
    auto wrongCases = [&cases] {
        int wrong = 0;
        for (auto const& c : cases) {
            TestFactory factory;
            factory.outputs = c.ports;
            std::vector<std::pair<std::string, int>> numbers;
            for (size_t i = 0; i < c.ports.size(); ++i) {
                Tr::MidiDeviceDescriptor const* desc = factory.getDevice(false, int(i));
                numbers.emplace_back(desc->name.c_str(), desc->duplicateNumber);
            }
            if (numbers != c.numbers) {
                std::fprintf(stderr, "wrong names or numbers: %s\n", c.name);
                ++wrong;
            }
        }
        return wrong;
    };
    EXPECT_EXIT(
        {
            alarm(20); // a numbering that does not end fails by the signal
            std::exit(wrongCases());
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {

// Crafted names, interleaved: alike ports with ids, ports that bear the numbers
// these would get, and pairs of alike ports whose renaming gives up a name of that
// numbered form; alike ports without ids beside ports that show their suffixes.
// `alike` ports of each kind, and the names they show once numbered.
std::pair<std::vector<PortSpec>, std::vector<std::string>> craftedPorts(int alike)
{
    std::vector<PortSpec> ports;
    std::vector<std::string> shown;
    for (int i = 1; i <= alike; ++i) {
        std::string const given = "X " + std::to_string(1000000 + i);
        ports.insert(ports.end(), {{"X", "A", "B"}, {"X " + std::to_string(i + 1)}, {given, "C", "D"},
                                   {given, "C", "D"}, {"Y"}, {"Y (" + std::to_string(i + 1) + ")"}});
        shown.insert(shown.end(), {"X " + std::to_string(i == 1 ? 1 : alike + i), "X " + std::to_string(i + 1),
                                   given + " 1", given + " 2", i == 1 ? "Y" : "Y (" + std::to_string(alike + i) + ")",
                                   "Y (" + std::to_string(i + 1) + ")"});
    }
    return {ports, shown};
}

} // namespace

// 64 times the ports took 70 to 130 times the processor time here, in every build
// and on a loaded machine, and over 400 times when the first free number was
// searched for by stepping through the taken ones. The two sizes run in turn, three
// times each, and the least time of each counts: what other load added is left out.
TEST(MidiDeviceFactory, CraftedRunsOfTakenNumbersAreNumberedInTimeNearLinear)
{
    auto secondsToNumber = [](int alike) {
        TestFactory factory;
        auto [ports, shown] = craftedPorts(alike);
        factory.outputs = ports;
        double start = TrTest::threadSeconds();
        std::vector<std::string> names = factory.displayNames(0);
        double seconds = TrTest::threadSeconds() - start;
        EXPECT_EQ(shown, names);
        return seconds;
    };
    int const alike = 6000;
    double few = 1e9;
    double many = 1e9;
    for (int round = 0; round < 3; ++round) {
        few = std::min(few, secondsToNumber(alike / 64));
        many = std::min(many, secondsToNumber(alike));
    }
    EXPECT_LT(many, 250 * few) << few << " s for " << alike / 64 << " of each kind, " << many << " s for " << alike;
}

TEST(MidiDeviceFactory, TheCacheIsRebuiltAfter1500MillisecondsOfQuiet)
{
    TestFactory factory;
    TrTest::TestClock clock;
    factory.requireCache();
    EXPECT_EQ((std::vector<int>{0, 1}), factory.rebuilt);
    for (unsigned int offset : {1000u, 2000u, 3000u}) {
        clock.set(offset);
        factory.requireCache();
    }
    EXPECT_EQ(2u, factory.rebuilt.size());
    clock.set(4600);
    factory.GetNumDevs(0);
    EXPECT_EQ(4u, factory.rebuilt.size());
    factory.InvalidateCache();
    factory.requireCache();
    EXPECT_EQ(6u, factory.rebuilt.size());
}

TEST(MidiDeviceFactory, AFirstRequestAtClockReadingZeroCounts)
{
    TrTest::TestClock clock;
    for (int attempt = 0; attempt < 100; ++attempt) {
        TestFactory factory;
        clock.set(0);
        unsigned int zero = 0u - Tr::getMilliTime();
        clock.set(zero);
        factory.requireCache();
        if (factory.lastRequestTime() != 0)
            continue;
        clock.set(zero + 100);
        factory.requireCache();
        EXPECT_EQ(2u, factory.rebuilt.size());
        return;
    }
    FAIL() << "the clock never read 0 at a request";
}

TEST(MidiDeviceFactory, DeviceListsAreClonesThatReplaceWhatTheListHeld)
{
    TestFactory factory;
    factory.outputs = {{"One"}, {"Two"}};
    int deleted = 0;
    Tr::BList<Tr::MidiDeviceDescriptor*> list;
    for (int i = 0; i < 3; ++i)
        list.add(new CountedDescriptor(deleted));
    factory.GetDeviceList(0, list);
    EXPECT_EQ(3, deleted);
    ASSERT_EQ(2, list.count);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(factory.getDevice(false, i), list.items[i]);
        EXPECT_TRUE(factory.getDevice(false, i)->IsEqual(list.items[i]));
    }
    list.clearAndDelete();
}

TEST(MidiDeviceFactory, NameListsCarryTheIndexAndLeaveOutEmptyPublicNames)
{
    TestFactory factory;
    factory.inputs = {{"In 1", "", "", "Public 1"}, {"In 2"}};
    Tr::TStringList names;
    factory.GetDeviceList(1, names);
    ASSERT_EQ(2, names.GetCount());
    EXPECT_EQ(reinterpret_cast<void*>(1), names.GetObject(1));
    Tr::TStringList publicNames;
    factory.GetPublicDeviceNameList(1, publicNames);
    ASSERT_EQ(1, publicNames.GetCount());
    EXPECT_STREQ("Public 1", publicNames.GetString(0).c_str());
}

