/*
 * Runs the CoreMIDI calls against a virtual back-end and checks what they return. Test bodies add
 * and remove endpoints through `midi`, then read them back through the CoreMIDI listing and
 * property calls. Notification tests register a listener on an EventThread and compare what it
 * heard. Port tests send and inject packet lists and read back what the back-end recorded. Several
 * tests hold a procedure while its port or client is disposed, to check that disposal waits for
 * it.
 */
#include "platform/carbon/CarbonEvents.h"
#include "platform/coremidi/MIDIServices.h"

#include "tests/foundation/WaitUntil.h"
#include "tests/support/CoreMidiCallbacks.h"
#include "tests/support/VirtualMidi.h"

#include <gtest/gtest.h>

#include <thread>

using namespace miditest;
using TrTest::waitUntil;

namespace {

class CoreMidiTest : public ::testing::Test, protected MidiClients {
protected:
    // This default member initializer runs when each test object is built, so every test body
    // starts with the back-end that freshVirtualMidi returns.
    VirtualMidiBackend& midi = freshVirtualMidi();
};

using CoreMidiPacketList = CoreMidiTest;
using CoreMidiEndpoints = CoreMidiTest;
using CoreMidiNotifications = CoreMidiTest;
using CoreMidiPorts = CoreMidiTest;
using CoreMidiSysex = CoreMidiTest;

} // namespace

TEST_F(CoreMidiPacketList, PacketsFollowEachOtherUnmergedAndReadBackUnchanged)
{
    // One packet is empty, and two pairs share a timestamp, so any merging or dropping would
    // change the read-back.
    std::vector<Packet> packets = {{5, "90 3C 40"}, {5, "80 3C 00"}, {9, "F0 01 02 03 F7"}, {9, ""}};
    auto buffer = packetList(packets);
    // The expected size is a 4-byte count, a 10-byte header for each of the 4 packets and 3+3+5+0
    // data bytes: 4+40+11 = 55, with no padding and no merging.
    EXPECT_EQ(4u + 4 * 10 + 3 + 3 + 5, buffer.size());
    EXPECT_EQ(packets, packetsOf(asList(buffer)));
}

TEST_F(CoreMidiPacketList, APacketThatDoesNotFitIsRefused)
{
    Byte const data[3] = {0x90, 0x3C, 0x40};
    // The buffer holds exactly one 3-byte packet: 4 + 10 + 3 = 17 bytes.
    std::vector<Byte> buffer(4 + 10 + 3);
    auto list = reinterpret_cast<MIDIPacketList*>(buffer.data());
    MIDIPacket* first = MIDIPacketListAdd(list, buffer.size(), MIDIPacketListInit(list), 1, 3, data);
    ASSERT_NE(nullptr, first);
    // Even an empty packet needs 10 more header bytes, and none are left.
    EXPECT_EQ(nullptr, MIDIPacketListAdd(list, buffer.size(), first, 2, 0, data));
    // With 16 bytes even the first packet no longer fits. The list was just reinitialised, so the
    // count checked next is 0 and the earlier packet no longer counts.
    EXPECT_EQ(nullptr, MIDIPacketListAdd(list, buffer.size() - 1, MIDIPacketListInit(list), 1, 3, data));
    EXPECT_EQ(0u, list->numPackets);

    std::vector<Byte> large(70000);
    std::vector<Byte> payload(65536);
    auto big = reinterpret_cast<MIDIPacketList*>(large.data());
    // A packet's length must fit in 16 bits. So 65536 bytes are refused even though the buffer
    // would hold them, while 65535 take 4+10+65535 = 65549 of the 70000 bytes.
    EXPECT_EQ(nullptr, MIDIPacketListAdd(big, large.size(), MIDIPacketListInit(big), 1, 65536, payload.data()));
    EXPECT_NE(nullptr, MIDIPacketListAdd(big, large.size(), MIDIPacketListInit(big), 1, 65535, payload.data()));
}

TEST_F(CoreMidiEndpoints, ListedInOrderWithTheirProperties)
{
    // The later checks read 10 as this port's entity id, 20 as its device id and 11 as the
    // endpoint's own id.
    VirtualMidiPort in = hardwarePort("In A", 10, 20, "Synth");
    in.manufacturer = "Maker";
    MIDIEndpointRef source = midi.add(kMIDIObjectType_Source, in);
    MIDIEndpointRef outB = midi.add(kMIDIObjectType_Destination, hardwarePort("Out B", 30, 40));
    // The trailing 0 is followed by checks that expect Out A at destination index 0, ahead of the
    // earlier-added Out B.
    MIDIEndpointRef outA = midi.add(kMIDIObjectType_Destination, hardwarePort("Out A", 50, 60), 0);

    ASSERT_EQ(1u, MIDIGetNumberOfSources());
    EXPECT_EQ(source, MIDIGetSource(0));
    // An index past the end gives the null reference, not an error.
    EXPECT_EQ(0u, MIDIGetSource(1));
    ASSERT_EQ(2u, MIDIGetNumberOfDestinations());
    EXPECT_EQ(outA, MIDIGetDestination(0));
    EXPECT_EQ(outB, MIDIGetDestination(1));
    EXPECT_EQ(0u, MIDIGetDestination(2));

    EXPECT_EQ("In A", stringProperty(source, kMIDIPropertyName));
    EXPECT_EQ("Synth", stringProperty(source, kMIDIPropertyModel));
    EXPECT_EQ("Maker", stringProperty(source, kMIDIPropertyManufacturer));
    // The third argument of stringProperty is the status expected; an unset model reads as empty
    // with kMIDIUnknownProperty.
    EXPECT_EQ("", stringProperty(outB, kMIDIPropertyModel, kMIDIUnknownProperty));
    EXPECT_EQ(11, uniqueId(source));

    MIDIEntityRef entity = 0;
    MIDIDeviceRef device = 0;
    ASSERT_EQ(0, MIDIEndpointGetEntity(source, &entity));
    ASSERT_EQ(0, MIDIEntityGetDevice(entity, &device));
    EXPECT_EQ(10, uniqueId(entity));
    EXPECT_EQ(20, uniqueId(device));
    EXPECT_EQ("", stringProperty(entity, kMIDIPropertyName, kMIDIUnknownProperty));

    SInt32 value = 0;
    CFText unknown("nonsense");
    // Asking for a string property as an integer, or an integer one as a string, fails with
    // kMIDIWrongPropertyType. A key the back-end does not know fails with kMIDIUnknownProperty.
    EXPECT_EQ(kMIDIWrongPropertyType, MIDIObjectGetIntegerProperty(source, kMIDIPropertyName, &value));
    EXPECT_EQ("", stringProperty(source, kMIDIPropertyUniqueID, kMIDIWrongPropertyType));
    EXPECT_EQ(kMIDIUnknownProperty, MIDIObjectGetIntegerProperty(source, unknown.ref, &value));

    ASSERT_TRUE(midi.remove(outA));
    // A second removal of the same endpoint reports false.
    EXPECT_FALSE(midi.remove(outA));
    // Until the next count, the list counted answers.
    EXPECT_EQ(outA, MIDIGetDestination(0));
    // The removed endpoint still answers its properties until the next count.
    EXPECT_EQ("Out A", stringProperty(outA, kMIDIPropertyName));
    ASSERT_EQ(1u, MIDIGetNumberOfDestinations());
    EXPECT_EQ(outB, MIDIGetDestination(0));
    // After the recount, the removed endpoint is gone from the back-end's answers as well.
    EXPECT_EQ("", stringProperty(outA, kMIDIPropertyName, kMIDIObjectNotFound));
    // Adding an identical port again yields a new reference rather than the old one.
    EXPECT_NE(outA, midi.add(kMIDIObjectType_Destination, hardwarePort("Out A", 50, 60)));
}

// A rescan (a count, then each index with its properties, entity and device) asks
// the back-end for each list once, however long the list is.
TEST_F(CoreMidiEndpoints, ARescanAsksTheBackEndForEachListOnce)
{
    for (SInt32 i = 0; i < 40; ++i) {
        // Each endpoint gets its own entity and device ids, 10 apart, so a lookup answered from
        // the wrong index would show up.
        midi.add(kMIDIObjectType_Source, hardwarePort("In " + std::to_string(i), 100 + 10 * i, 105 + 10 * i));
        midi.add(kMIDIObjectType_Destination, hardwarePort("Out " + std::to_string(i), 900 + 10 * i, 905 + 10 * i));
    }
    for (bool source : {true, false}) {
        ItemCount count = source ? MIDIGetNumberOfSources() : MIDIGetNumberOfDestinations();
        ASSERT_EQ(40u, count);
        for (ItemCount i = 0; i < count; ++i) {
            MIDIEndpointRef endpoint = source ? MIDIGetSource(i) : MIDIGetDestination(i);
            EXPECT_EQ((source ? "In " : "Out ") + std::to_string(i), stringProperty(endpoint, kMIDIPropertyName));
            EXPECT_EQ("", stringProperty(endpoint, kMIDIPropertyModel, kMIDIUnknownProperty));
            MIDIEntityRef entity = 0;
            MIDIDeviceRef device = 0;
            ASSERT_EQ(0, MIDIEndpointGetEntity(endpoint, &entity));
            ASSERT_EQ(0, MIDIEntityGetDevice(entity, &device));
            SInt32 const entityId = (source ? 100 : 900) + 10 * SInt32(i);
            EXPECT_EQ(entityId, uniqueId(entity));
            EXPECT_EQ(entityId + 5, uniqueId(device));
        }
    }
    // 160 lookups of name, model, entity and device were made, yet only two list requests were
    // counted, one for sources and one for destinations.
    EXPECT_EQ(2u, midi.listRequests());
}

// A port's name is text however its bytes came in: each byte that is no part of
// well-formed UTF-8 reads as U+FFFD, and well-formed names stay as they are.
TEST_F(CoreMidiEndpoints, NamesThatAreNotUtf8ReadWithReplacementCharacters)
{
    // This is U+FFFD encoded as UTF-8.
    std::string const replaced = "\xEF\xBF\xBD";
    struct {
        std::string name;
        std::string read;
    } const cases[] = {
        {"Synth\xFF", "Synth" + replaced},
        {"\xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xB9", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xB9"},
        {"A\xE2\x82", "A" + replaced + replaced},
        {"\xC0\xAF\xED\xA0\x80", replaced + replaced + replaced + replaced + replaced},
    };
    // These cases cover a byte that never occurs in UTF-8, well-formed two- and four-byte
    // sequences, a sequence cut short after two bytes, and overlong and surrogate encodings. Each
    // bad byte becomes its own replacement character.
    for (auto const& c : cases) {
        VirtualMidiPort port;
        port.name = c.name;
        MIDIEndpointRef endpoint = midi.add(kMIDIObjectType_Destination, port);
        EXPECT_EQ(c.read, stringProperty(endpoint, kMIDIPropertyName)) << c.read;
    }
}

TEST_F(CoreMidiEndpoints, EntitiesDevicesAndIdsMayBeMissing)
{
    // A port with only a name has no entity, as the first lookup shows.
    VirtualMidiPort bare;
    bare.name = "bare";
    VirtualMidiPort noDevice = bare;
    // An entity id of -1 still gives an entity, but one with no device, and a unique id of 0 is
    // read back as given.
    noDevice.entityId = -1;
    noDevice.uniqueId = 0;
    MIDIEndpointRef withoutEntity = midi.add(kMIDIObjectType_Source, bare);
    MIDIEndpointRef withoutDevice = midi.add(kMIDIObjectType_Source, noDevice);

    // The out value starts at 99, so the test can see that a failed lookup resets it to 0.
    MIDIEntityRef entity = 99;
    EXPECT_EQ(kMIDIObjectNotFound, MIDIEndpointGetEntity(withoutEntity, &entity));
    EXPECT_EQ(0u, entity);
    ASSERT_EQ(0, MIDIEndpointGetEntity(withoutDevice, &entity));
    EXPECT_EQ(-1, uniqueId(entity));
    EXPECT_EQ(0, uniqueId(withoutDevice));
    MIDIDeviceRef device = 99;
    EXPECT_EQ(kMIDIObjectNotFound, MIDIEntityGetDevice(entity, &device));
    EXPECT_EQ(0u, device);
    // Passing an endpoint where an entity is expected also fails with kMIDIObjectNotFound.
    EXPECT_EQ(kMIDIObjectNotFound, MIDIEntityGetDevice(withoutDevice, &device));
}

TEST_F(CoreMidiNotifications, AddedAndRemovedReachTheNotifyProcedureOnTheCreatingThread)
{
    EventThread events;
    Notifications heard;
    MIDIClientRef listening = listener(events, heard);
    client(); // without a notify procedure: hears nothing, breaks nothing

    MIDIEndpointRef out = midi.add(kMIDIObjectType_Destination, hardwarePort("Out", 1, 2));
    midi.remove(out);
    // An add and a remove give four messages: each change, followed by a setup change.
    ASSERT_TRUE(waitUntil([&] { return heard.all().size() == 4; }));
    // All four must carry the event thread's id, and only the setup changes have no object.
    std::vector<Heard> expected = {{kMIDIMsgObjectAdded, out, kMIDIObjectType_Destination, events.id},
                                   {kMIDIMsgSetupChanged, 0, kMIDIObjectType_Other, events.id},
                                   {kMIDIMsgObjectRemoved, out, kMIDIObjectType_Destination, events.id},
                                   {kMIDIMsgSetupChanged, 0, kMIDIObjectType_Other, events.id}};
    EXPECT_EQ(expected, heard.all());
    EXPECT_EQ(0, MIDIClientDispose(listening));
    // A second disposal of the same client fails with kMIDIInvalidClient.
    EXPECT_EQ(kMIDIInvalidClient, MIDIClientDispose(listening));
}

TEST_F(CoreMidiNotifications, HeldChangesAreToldOnTheReleaseInOrder)
{
    EventThread events;
    Notifications heard;
    listener(events, heard);
    // While changes are held, nothing is told to clients.
    midi.holdChanges(true);
    MIDIEndpointRef out = midi.add(kMIDIObjectType_Destination, hardwarePort("Out", 1, 2));
    midi.remove(out);
    EXPECT_EQ(0, events.run([] { return OSStatus(0); })); // after whatever was posted before it
    EXPECT_TRUE(heard.all().empty());
    // On release the held messages arrive in the order the changes were made: the add first and
    // the remove third, each followed by a setup change.
    midi.holdChanges(false);
    ASSERT_TRUE(waitUntil([&] { return heard.all().size() == 4; }));
    EXPECT_EQ(kMIDIMsgObjectAdded, heard.all()[0].message);
    EXPECT_EQ(kMIDIMsgObjectRemoved, heard.all()[2].message);
}

TEST_F(CoreMidiNotifications, NothingReachesADisposedClient)
{
    EventThread events;
    Notifications heard;
    MIDIClientRef listening = listener(events, heard);
    Gate gate;
    // The event thread stays busy until the gate opens, so the add notification is still queued
    // when the client is disposed.
    events.block(gate);
    midi.add(kMIDIObjectType_Destination, hardwarePort("Out", 1, 2));
    EXPECT_EQ(0, MIDIClientDispose(listening));
    gate.open();
    // This posted no-op runs after the queued notification, so anything it was going to deliver
    // has been tried by then.
    EXPECT_EQ(0, events.run([] { return OSStatus(0); }));
    EXPECT_TRUE(heard.all().empty());
}

TEST_F(CoreMidiNotifications, DisposalWaitsForARunningNotifyProcedure)
{
    EventThread events;
    Notifications heard;
    HeldProcedure held;
    // heard.during runs inside the notify procedure, so the procedure is held while disposal is
    // tried.
    heard.during = [&] { held.run(); };
    MIDIClientRef listening = listener(events, heard);
    midi.add(kMIDIObjectType_Destination, hardwarePort("Out", 1, 2));
    EXPECT_TRUE(held.disposalWaits([&] { MIDIClientDispose(listening); }));
}

TEST_F(CoreMidiPorts, SendRecordsEveryPacketForItsDestination)
{
    MIDIEndpointRef out = midi.add(kMIDIObjectType_Destination, hardwarePort("Out", 1, 2));
    MIDIEndpointRef other = midi.add(kMIDIObjectType_Destination, hardwarePort("Other", 3, 4));
    MIDIPortRef port = outputPort();
    std::vector<Packet> packets = {{7, "90 3C 40"}, {8, "F0 7E F7"}};
    // Both packets are recorded for their destination with their timestamps, and nothing is
    // recorded for the other destination.
    ASSERT_EQ(0, MIDISend(port, out, asList(packetList(packets))));
    EXPECT_EQ(packets, sentTo(midi, out));
    EXPECT_TRUE(sentTo(midi, other).empty());
}

TEST_F(CoreMidiPorts, SendReportsWhatItCannotReach)
{
    MIDIEndpointRef source = midi.add(kMIDIObjectType_Source, hardwarePort("In", 1, 2));
    MIDIEndpointRef gone = midi.add(kMIDIObjectType_Destination, hardwarePort("Gone", 3, 4));
    midi.remove(gone);
    MIDIEndpointRef out = midi.add(kMIDIObjectType_Destination, hardwarePort("Out", 5, 6));
    Reader reader;
    MIDIPortRef input = inputPort(reader);
    // A port disposed of before the send fails like a null port or an input port.
    MIDIPortRef disposed = outputPort();
    MIDIPortDispose(disposed);
    auto list = packetList({{0, "C0 05"}});
    struct Case {
        MIDIPortRef port;
        MIDIEndpointRef destination;
        OSStatus expected;
    } const cases[] = {
        {outputPort(), source, kMIDIWrongEndpointType},
        {outputPort(), gone, kMIDIUnknownEndpoint},
        {input, out, kMIDIInvalidPort},
        {disposed, out, kMIDIInvalidPort},
        {0, out, kMIDIInvalidPort},
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.expected, MIDISend(c.port, c.destination, asList(list)));
    // None of the refused sends left anything recorded.
    EXPECT_TRUE(midi.sent().empty());
}

TEST_F(CoreMidiPorts, InjectedPacketsReachTheConnectedReadProcedure)
{
    MIDIEndpointRef source = midi.add(kMIDIObjectType_Source, hardwarePort("In", 1, 2));
    MIDIEndpointRef unconnected = midi.add(kMIDIObjectType_Source, hardwarePort("Other", 3, 4));
    MIDIEndpointRef destination = midi.add(kMIDIObjectType_Destination, hardwarePort("Out", 5, 6));
    Reader reader;
    MIDIPortRef port = inputPort(reader);
    // The address given when connecting is what the read procedure sees as the source's connection
    // value.
    int connection = 0;
    ASSERT_EQ(0, MIDIPortConnectSource(port, source, &connection));
    // A destination cannot be connected as a source.
    EXPECT_EQ(kMIDIWrongEndpointType, MIDIPortConnectSource(port, destination, nullptr));

    std::vector<Packet> packets = {{3, "90 3C 40"}, {4, "F0 01 F7"}};
    ASSERT_EQ(0, midi.inject(source, asList(packetList(packets))));
    // Packets from a source the port is not connected to never reach the reader.
    ASSERT_EQ(0, midi.inject(unconnected, asList(packetList({{5, "C0 01"}}))));
    EXPECT_EQ(packets, reader.received());
    // The two packets arrive as one list, so the connection value is seen once.
    EXPECT_EQ(std::vector<void*>{&connection}, reader.connectionsSeen());

    ASSERT_EQ(0, MIDIPortDisconnectSource(port, source));
    // A second disconnect finds no connection.
    EXPECT_EQ(kMIDINoConnection, MIDIPortDisconnectSource(port, source));
    midi.inject(source, asList(packetList({{6, "C0 02"}})));
    EXPECT_EQ(packets, reader.received());
}

TEST_F(CoreMidiPorts, DisposalWaitsForARunningReadProcedure)
{
    MIDIEndpointRef source = midi.add(kMIDIObjectType_Source, hardwarePort("In", 1, 2));
    Reader reader;
    MIDIPortRef port = inputPort(reader);
    ASSERT_EQ(0, MIDIPortConnectSource(port, source, nullptr));
    HeldProcedure held;
    reader.during = [&] { held.run(); };
    auto list = packetList({{1, "90 3C 40"}});
    // The injection runs on its own thread, so the read procedure can be held there while this
    // thread tries the disposal.
    std::thread receiving([&] { midi.inject(source, asList(list)); });
    EXPECT_TRUE(held.disposalWaits([&] { MIDIPortDispose(port); }));
    receiving.join();
}

TEST_F(CoreMidiPorts, AReadProcedureMayDisposeOfItsOwnPort)
{
    MIDIEndpointRef source = midi.add(kMIDIObjectType_Source, hardwarePort("In", 1, 2));
    Reader reader;
    MIDIPortRef port = inputPort(reader);
    ASSERT_EQ(0, MIDIPortConnectSource(port, source, nullptr));
    OSStatus disposed = 1;
    // The first delivery disposes of the port from inside its own read procedure. That call must
    // return, and it reports 0.
    reader.during = [&] { disposed = MIDIPortDispose(port); };
    midi.inject(source, asList(packetList({{1, "90 3C 40"}})));
    midi.inject(source, asList(packetList({{2, "80 3C 00"}})));
    EXPECT_EQ(0, disposed);
    // The second injection comes after the disposal, so only one packet is received.
    EXPECT_EQ(1u, reader.received().size());
}

TEST_F(CoreMidiPorts, DisposingOfAClientDisposesOfItsPorts)
{
    MIDIEndpointRef out = midi.add(kMIDIObjectType_Destination, hardwarePort("Out", 1, 2));
    MIDIClientRef owner = client();
    CFText name("out");
    MIDIPortRef port = 0;
    ASSERT_EQ(0, MIDIOutputPortCreate(owner, name.ref, &port));
    ASSERT_EQ(0, MIDIClientDispose(owner));
    EXPECT_EQ(kMIDIInvalidPort, MIDISend(port, out, asList(packetList({{0, "C0 01"}}))));
    EXPECT_EQ(kMIDIInvalidPort, MIDIPortDispose(port));
    // A disposed client cannot create ports, and the failed call resets the out reference to 0.
    EXPECT_EQ(kMIDIInvalidClient, MIDIOutputPortCreate(owner, name.ref, &port));
    EXPECT_EQ(0u, port);
}

TEST_F(CoreMidiSysex, ARequestIsSentAndCompletedOnAnotherThread)
{
    MIDIEndpointRef out = midi.add(kMIDIObjectType_Destination, hardwarePort("Out", 1, 2));
    struct Completion {
        std::promise<std::thread::id> thread;
        static void proc(MIDISysexSendRequest* request)
        {
            static_cast<Completion*>(request->completionRefCon)->thread.set_value(std::this_thread::get_id());
        }
    } completion;
    auto data = bytesOf("F0 7E 7F 06 01 F7");
    // The fields are the destination, data, byte count, the not-yet-complete flag, the reserved
    // bytes, the completion procedure and its refCon.
    MIDISysexSendRequest request{out, data.data(), UInt32(data.size()), false, {}, Completion::proc, &completion};
    ASSERT_EQ(0, MIDISendSysex(&request));
    // Getting the future waits until the completion procedure has run, and it must have run on a
    // thread other than this one.
    EXPECT_NE(std::this_thread::get_id(), completion.thread.get_future().get());
    EXPECT_TRUE(request.complete);
    EXPECT_EQ(0u, request.bytesToSend);
    // The whole message is recorded as one packet with timestamp 0.
    EXPECT_EQ((std::vector<Packet>{{0, "F0 7E 7F 06 01 F7"}}), sentTo(midi, out));
}

