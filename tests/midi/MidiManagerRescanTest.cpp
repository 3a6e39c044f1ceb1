#include "tests/foundation/WaitUntil.h"
#include "tests/midi/MidiManagerTestSupport.h"

#include <algorithm>
#include <memory>
#include <thread>

using namespace miditest;

using Events = std::vector<std::string>;

namespace {

Events const openedA = {"before-open out A", "text out A Opened MIDI OUT: A", "after-open out A"};
Events const closedA = {"before-close out A", "text out A Closed MIDI OUT: A", "after-close out A"};

Events with(Events events, std::string const& last)
{
    events.push_back(last);
    return events;
}

} // namespace

using MidiRescan = ManagerTest;

TEST_F(MidiRescan, DuplicatesGetSuffixedSlotsAndOnlyForcedOrChangedRescansTell)
{
    plug({"Dup", "Dup"});
    EXPECT_EQ(1, manager->RefreshDevList(1, 0, 1));
    EXPECT_TRUE(slot("Dup").Exists());
    EXPECT_TRUE(slot("Dup (2)").Exists());
    EXPECT_NE(index("Dup"), index("Dup (2)"));
    EXPECT_EQ(Events{"list"}, log.take());

    EXPECT_EQ(0, manager->RefreshDevList(0, 0, 1));
    EXPECT_EQ(1, manager->RefreshDevList(1, 0, 1));
    EXPECT_EQ(Events{"list"}, log.take());

    plug({"Dup", "Dup", "C"});
    manager->ClearFactoryCaches();
    EXPECT_EQ(1, manager->RefreshDevList(0, 0, 1));
    EXPECT_TRUE(slot("C").Exists());
    EXPECT_EQ(Events{"list"}, log.take());
}

// Long port lists: a rescan finds each port's slots without a walk through every
// slot. 64 times the ports took 40 to 125 times the processor time here, in every
// build and on a loaded machine, and about 400 times and more with either walk.
// Slots stay for the manager's life, so the few ports are rescanned first, three
// times, then the many, and the least time of each counts.
TEST_F(MidiRescan, ARescanTakesTimeLinearInThePorts)
{
    auto leastSecondsToRescan = [&](int ports) {
        std::vector<std::string> names;
        for (int i = 0; i < ports; ++i)
            names.push_back("Port " + std::to_string(i));
        plug(names, names);
        double least = 1e9;
        for (int round = 0; round < 3; ++round) {
            double start = TrTest::threadSeconds();
            manager->RefreshDevList(1, 0, 1);
            least = std::min(least, TrTest::threadSeconds() - start);
        }
        return least;
    };
    double few = leastSecondsToRescan(62);
    double many = leastSecondsToRescan(4000);
    EXPECT_LT(many, 250 * few) << few << " s for 62 ports, " << many << " s for 4000";
    EXPECT_TRUE(slot("Port 3999", 1).Exists());
}

TEST_F(MidiRescan, APortPluggedInAheadOfAnOpenPortReopensItSilently)
{
    plug({"A"});
    manager->RefreshDevList(1, 0, 1);
    open("A");
    int a = index("A");
    log.take();

    plug({"B", "A"});
    manager->RefreshDevList(1, 0, 1);
    EXPECT_EQ(a, index("A"));
    EXPECT_TRUE(slot("A").IsOpen());
    EXPECT_EQ(1, deviceOf<TestOutput>("A").closes);
    EXPECT_EQ(with(openedA, "list"), log.take());
}

TEST_F(MidiRescan, AnUnpluggedOpenPortWaitsInItsSlotAndReopensThere)
{
    plug({"A"});
    manager->RefreshDevList(1, 0, 1);
    open("A");
    int a = index("A");
    log.take();

    plug({});
    manager->RefreshDevList(1, 0, 1);
    EXPECT_FALSE(slot("A").Exists());
    EXPECT_TRUE(slot("A").IsPending());
    EXPECT_FALSE(slot("A").IsOpen());
    EXPECT_EQ(with(closedA, "list"), log.take());

    plug({"A"});
    manager->RefreshDevList(1, 0, 1);
    EXPECT_EQ(a, index("A"));
    EXPECT_TRUE(slot("A").IsOpen());
    EXPECT_EQ(with(openedA, "list"), log.take());
}

// Two ports of one name swap places: the open device follows its port, found by
// its identifiers, into the slot of the display name the port has now; and back,
// where later rescans leave it open.
TEST_F(MidiRescan, ADeviceFollowsItsPortToAnotherDisplayName)
{
    PortSpec x(port("Dup"), "X", "IX");
    PortSpec y(port("Dup"), "Y", "IY");
    factory.outputs = {x, y};
    manager->RefreshDevList(1, 0, 1);
    open("Dup (2)");
    Tr::MidiManagerDev& slotOfY = slot("Dup (2)");
    Tr::TMidiDeviceBase* device = slotOfY.GetDev();
    log.take();

    factory.outputs = {y, x};
    manager->RefreshDevList(1, 0, 1);
    EXPECT_EQ(device, slot("Dup").GetDev());
    EXPECT_TRUE(slot("Dup").IsOpen());
    EXPECT_FALSE(slot("Dup (2)").IsOpen());
    EXPECT_EQ(index("Dup"), device->ownerIndex);
    EXPECT_STREQ("Y", device->GetDescriptor()->serial.c_str());
    EXPECT_EQ(Events{"list"}, log.take());

    factory.outputs = {x, y};
    manager->RefreshDevList(1, 0, 1);
    manager->RefreshDevList(1, 0, 1);
    EXPECT_EQ(device, slotOfY.GetDev());
    EXPECT_TRUE(slotOfY.IsOpen());
    EXPECT_EQ((Events{"list", "list"}), log.take());
}

// Twins of one device, then a device "Synth 2" (C), open; C goes and waits, the
// second twin shows "Synth 2". Another device of that name comes, then C, shown
// "Synth 2 (2)", whose device moves to a slot of that name; both go. The twin
// shows "Synth 2" again and does not take C's waiting slot, nor, opened, lose its
// device to it at later rescans; C takes it, when back under that name, and only
// C gets what is sent.
TEST_F(MidiRescan, AWaitingPortIsKeptForItsOwnPortAfterItsDeviceMovedToAnotherName)
{
    VirtualMidiBackend& midi = *virtualMidiBackend();
    auto plugDevice = [&](std::string const& name, SInt32 id) {
        MIDIEndpointRef endpoint = midi.add(kMIDIObjectType_Destination, hardwarePort(port(name), id, id + 1));
        manager->RefreshDevList(1, 0, 1);
        return endpoint;
    };
    auto unplug = [&](std::vector<MIDIEndpointRef> endpoints) {
        for (MIDIEndpointRef endpoint : endpoints)
            midi.remove(endpoint);
        manager->RefreshDevList(1, 0, 1);
    };
    MIDIEndpointRef twins[] = {plugDevice("Synth", 10), plugDevice("Synth", 10)};
    Tr::MidiManagerDev& slotOfTwin = slot("Synth 2");
    MIDIEndpointRef chosen = plugDevice("Synth 2", 20);
    open("Synth 2");
    Tr::MidiManagerDev& slotOfChosen = slot("Synth 2");
    unplug({chosen});
    MIDIEndpointRef other = plugDevice("Synth 2", 30);
    chosen = plugDevice("Synth 2", 20);
    ASSERT_TRUE(slot("Synth 2 (2)").Exists());
    unplug({chosen, other});

    EXPECT_FALSE(slotOfChosen.Exists());
    EXPECT_TRUE(slotOfChosen.IsPending());
    unsigned char note[] = {0x90, 0x3C, 0x40};
    EXPECT_EQ(0, manager->SendMessageAllDevs(note, 3));

    manager->Open(slotOfTwin.GetIndex(), 0, 0);
    Tr::TMidiDeviceBase* twinDevice = slotOfTwin.GetDev();
    log.take();
    plugDevice("Other", 40);
    manager->RefreshDevList(1, 0, 1);
    EXPECT_EQ(twinDevice, slotOfTwin.GetDev());
    EXPECT_TRUE(slotOfTwin.IsOpen());
    EXPECT_EQ((Events{"list", "list"}), log.take());
    manager->Close(slotOfTwin.GetIndex(), 0, 0, 1);

    chosen = plugDevice("Synth 2", 20);
    EXPECT_TRUE(slotOfChosen.IsOpen());
    EXPECT_EQ(1, manager->SendMessageAllDevs(note, 3));
    EXPECT_EQ(1u, sentTo(midi, chosen).size());
    for (MIDIEndpointRef twin : twins)
        EXPECT_TRUE(sentTo(midi, twin).empty());
}

TEST_F(MidiRescan, APortPluggedInRightAfterARescanIsSeenByTheNextForcedOne)
{
    plug({"A"});
    manager->RefreshDevList(1, 0, 1);
    plug({"A", "B"});
    manager->RefreshDevList(1, 0, 1);
    EXPECT_TRUE(slot("B").Exists());
}

TEST_F(MidiRescan, ARescanAskedForWhileListenersAreToldRunsOnceMore)
{
    plug({"A"});
    int askedMeanwhile = -1;
    log.onListChanged = [&] {
        if (askedMeanwhile >= 0)
            return;
        plug({"A", "B"});
        std::thread([&] { askedMeanwhile = manager->RefreshDevList(1, 0, 1); }).join();
    };
    EXPECT_EQ(1, manager->RefreshDevList(1, 0, 1));
    EXPECT_EQ(0, askedMeanwhile);
    EXPECT_TRUE(slot("B").Exists());
    EXPECT_EQ(2, log.count("list"));
}

TEST_F(MidiRescan, AListenerThatThrowsDoesNotStopLaterRescans)
{
    bool thrown = false;
    log.onListChanged = [&] {
        if (!thrown) {
            thrown = true;
            throw Tr::Exception("listener");
        }
    };
    EXPECT_THROW(manager->RefreshDevList(1, 0, 1), Tr::Exception);
    EXPECT_EQ(1, manager->RefreshDevList(1, 0, 1));
    EXPECT_EQ(2, log.count("list"));
}

TEST_F(MidiRescan, LookupsRescanOnceUnlessSuspended)
{
    plug({"A"});
    manager->SetSuspended(1);
    EXPECT_EQ(-1, index("A"));
    EXPECT_TRUE(log.take().empty());

    manager->SetSuspended(0);
    EXPECT_TRUE(slot("A").Exists());
    manager->GetDevCount(0);
    EXPECT_EQ(Events{"list"}, log.take());
}

TEST_F(MidiRescan, AFactoryBeyondTheTablesIsRefused)
{
    std::vector<std::unique_ptr<TestFactory>> more;
    int added = 0;
    for (int i = 0; i < Tr::MidiManager::kMaxFactories; ++i) {
        more.push_back(std::make_unique<TestFactory>());
        added += manager->AddFactory(more.back().get(), 0) ? 1 : 0;
    }
    EXPECT_EQ(Tr::MidiManager::kMaxFactories - 2, added); // beside CoreMIDI's and the fixture's
    EXPECT_FALSE(manager->AddFactory(&factory, 0));
    for (auto& extra : more)
        manager->RemoveFactory(extra.get(), 0);
}

TEST_F(MidiRescan, ARemovedFactoryLeavesItsSlotsAbsentAndItsPortsComeBackWithIt)
{
    plug({"A"});
    manager->RefreshDevList(1, 0, 1);
    open("A");
    log.take();

    manager->RemoveFactory(&factory, 1);
    EXPECT_FALSE(slot("A").Exists());
    EXPECT_FALSE(slot("A").IsOpen());
    EXPECT_TRUE(slot("A").IsPending());
    EXPECT_EQ(0u, slot("A").GetType());
    EXPECT_EQ(Events{"list"}, log.take());

    manager->AddFactory(&factory, 1);
    EXPECT_TRUE(slot("A").IsOpen());
    EXPECT_EQ(with(openedA, "list"), log.take());
}

using MidiLookups = ManagerTest;

TEST_F(MidiLookups, PairsInterfacesCountsAndDevices)
{
    factory.outputs = {PortSpec(port("Solo")), PortSpec(port("Box out"), "", "IFACE")};
    factory.inputs = {PortSpec(port("Other"), "", "ELSE"), PortSpec(port("Box in"), "", "IFACE")};
    manager->RefreshDevList(1, 0, 1);
    int opened = manager->GetNumberOfOpenedDevices();
    open("Box out");

    EXPECT_EQ(index("Box in", 1), manager->GetDevicePair(index("Box out"), 0));
    EXPECT_EQ(&slot("Box out"), manager->GetDevicePair(&slot("Box in", 1)));
    EXPECT_EQ(-1, manager->GetDevicePair(index("Solo"), 0));
    EXPECT_EQ(index("Box out"), manager->GetDevIndexByInterfaceName("iface", 0));
    EXPECT_EQ(opened + 1, manager->GetNumberOfOpenedDevices());
    EXPECT_EQ(slot("Box out").GetDev(), manager->GetMidiOutputByIndex(index("Box out")));
    try {
        manager->GetMidiInputByIndex(manager->GetDevCount(1));
        ADD_FAILURE() << "no error";
    } catch (Tr::Exception const& error) {
        EXPECT_STREQ("Illegal MIDI IN ID!", error.what());
    }
}
