// The CoreMIDI factory's rescan of long port lists: the descriptors of every
// source and destination made anew, as after a device change, over the virtual
// back-end with 500 and 2 000 ports each way, each with an entity and a device
// and an ordinary name of 30 bytes. Goal: 2 000 ports at most 6x the CPU time
// of 500 (the fitted growth is printed after the set).
#include "midi/coremidi/MidiMacFactory.h"
#include "platform/coremidi/VirtualMidiBackend.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// "Bench MIDI Interface Port 0001": distinct, and as long as everyday names.
VirtualMidiPort benchPort(int number, SInt32 id)
{
    char name[40];
    std::snprintf(name, sizeof name, "Bench MIDI Interface Port %04d", number);
    VirtualMidiPort port;
    port.name = name;
    port.manufacturer = "Bench";
    port.uniqueId = id;
    port.entityId = id + 1;
    port.deviceId = id + 2;
    return port;
}

// The virtual back-end holding exactly this many ports each way.
void plugIn(int ports)
{
    setenv("DRAVIK_MIDI_BACKEND", "virtual", 1);
    VirtualMidiBackend& midi = *virtualMidiBackend();
    midi.reset();
    for (int i = 0; i < ports; ++i) {
        midi.add(kMIDIObjectType_Source, benchPort(i + 1, 100000 + 10 * i));
        midi.add(kMIDIObjectType_Destination, benchPort(i + 1, 500000 + 10 * i));
    }
}

void rescanOfPorts(benchmark::State& state)
{
    int const ports = int(state.range(0));
    plugIn(ports);
    Tr::MidiMacFactory& factory = *Tr::MidiMacFactory::instance();
    Tr::BOwnedList<Tr::MidiDeviceDescriptor*> outputs;
    Tr::BOwnedList<Tr::MidiDeviceDescriptor*> inputs;
    for (auto _ : state) {
        factory.BuildDeviceList(0, outputs);
        factory.BuildDeviceList(1, inputs);
    }
    if (outputs.count != ports || inputs.count != ports)
        state.SkipWithError("the rescan does not list every port");
    state.SetComplexityN(ports);
}

BENCHMARK(rescanOfPorts)->ArgName("ports")->Arg(500)->Arg(2000)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace
