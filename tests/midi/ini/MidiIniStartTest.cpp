// A start that finds its ports through the ini file alone: the manager has made no
// slot of them before it reads the file (under CTest each test is a process of its
// own, and the ports' names are the test's own).

#include "foundation/TIniFile.h"

#include "tests/midi/MidiManagerTestSupport.h"

using namespace miditest;

using MidiIniStart = ManagerTest;

// Two devices of one name; the second, shown "Keys (2)", was chosen at the last
// run. The start opens it alone and sends to it.
TEST_F(MidiIniStart, ANumberedPortChosenLastTimeIsOpenedAndSentTo)
{
    manager->SetSuspended(1);
    ASSERT_EQ(-1, index("Keys (2)"));
    Tr::TIniFile ini("unused.ini");
    ini.WriteString("MIDI.out", "Name0", port("Keys (2)").c_str());
    ini.WriteString("MIDI.out", "Options0", "FF4944494D");
    manager->loadFromIniFile(ini);
    VirtualMidiBackend& midi = *virtualMidiBackend();
    MIDIEndpointRef first = midi.add(kMIDIObjectType_Destination, hardwarePort(port("Keys"), 10, 11));
    MIDIEndpointRef second = midi.add(kMIDIObjectType_Destination, hardwarePort(port("Keys"), 20, 21));
    manager->RefreshDevList(0, 0, 1);
    manager->SetSuspended(0);

    EXPECT_TRUE(slot("Keys (2)").IsOpen());
    EXPECT_FALSE(slot("Keys").IsOpen());
    unsigned char note[] = {0x90, 0x3C, 0x40};
    EXPECT_EQ(1, manager->SendMessageAllDevs(note, 3));
    EXPECT_EQ(1u, sentTo(midi, second).size());
    EXPECT_TRUE(sentTo(midi, first).empty());
}
