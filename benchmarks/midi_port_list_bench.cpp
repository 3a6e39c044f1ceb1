// The MIDI manager's forced rescan of long port lists, as after a device change:
// the descriptors of every source and destination made anew, each port's slot
// found and the listeners told (the alias manager, which keeps an alias of each
// port, and the rebuilt alias lists of the slots), over the virtual back-end with
// 500 and 2 000 ports each way, each with an entity and a device and an ordinary
// name of 30 bytes. The 2 000 ports include the 500, so both runs have a slot per
// port, as a fresh program would. Goal: 2 000 ports at most 6x the CPU time of
// 500 (the fitted growth is printed after the set).
#include "midi/MidiManager.h"
#include "midi/TMidiAliasManager.h"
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

// The manager stays suspended: the device-change notifications of the plugging
// start no rescan of their own beside the measured ones.
void rescanOfPorts(benchmark::State& state)
{
    int const ports = int(state.range(0));
    plugIn(ports);
    Tr::MidiManager& manager = *Tr::MidiManager::instance();
    Tr::TMidiAliasManager::instance();
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.RefreshDevList(1, 0, 1));
    if (manager.GetDevCount(0) != ports || manager.GetDevCount(1) != ports)
        state.SkipWithError("the rescan does not give a slot to every port");
    state.SetComplexityN(ports);
}

BENCHMARK(rescanOfPorts)->ArgName("ports")->Arg(500)->Arg(2000)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace
