/*
 * Keeps one slot per MIDI port and direction: a cloned descriptor (never null), an optional device
 * object, state flags, and lists of aliases (and, for inputs, thru routes). A single process-wide
 * StateLock guards all of it. The methods copy what they need under that lock, release it to call
 * the alias manager, router, factories or device, then take it again to store the result. Slots
 * persist to the "MIDI.in" and "MIDI.out" sections as numbered Name and Options keys. An input's
 * options carry its active-sensing and timing-clock flags before the type part.
 */
#include "midi/MidiManagerDev.h"

#include "midi/MidiManager.h"
#include "midi/TMidiAliasManager.h"
#include "midi/TMidiRouter.h"

#include <memory>

namespace Tr {

namespace {

char const* const kSectionIn = "MIDI.in";
char const* const kSectionOut = "MIDI.out";

// A slot always owns a descriptor, so the rest of the file can dereference `descriptor` without a
// null check.
MidiDeviceDescriptor* cloneOrEmpty(MidiDeviceDescriptor* desc)
{
    return desc ? desc->Clone() : new MidiDeviceDescriptor;
}

// The type code from the flags, overridden by the 8 hex digits from position at
// when the options reach that far and the digits are valid.
unsigned int typeFromOptions(BString const& options, int pexaAt, int internalAt, int hexAt)
{
    int length = options.length();
    unsigned int type = kMidiTypeCoreMidi;
    // The internal flag is tested after the virtual flag, so it wins when both are 'T', and valid
    // hex overrides both. For example, input options "TF" have no type part and give
    // kMidiTypeCoreMidi.
    if (length > pexaAt && options[pexaAt] == 'T')
        type = kMidiTypePexaVirtual;
    if (length > internalAt && options[internalAt] == 'T')
        type = kMidiTypeInternal;
    unsigned int stored = 0;
    if (length >= hexAt + 8 && options.parseHex(stored, hexAt, 8))
        type = stored;
    return type;
}

// Writes the layout that typeFromOptions reads: two flag characters, then the full type as 8 hex
// digits. For a CoreMIDI type the result is "FF" followed by its hex.
BString typeFlags(unsigned int type)
{
    BString flags;
    flags.append(type == kMidiTypePexaVirtual ? 'T' : 'F');
    flags.append(type == kMidiTypeInternal ? 'T' : 'F');
    return flags + BString::toHex(type, 8);
}

} // namespace

// The lock is heap-allocated and never freed, so it stays usable even for slots destroyed during
// static destruction.
BLock& MidiManagerDev::StateLock()
{
    static BLock* lock = new BLock;
    return *lock;
}

MidiManagerDev::MidiManagerDev(MidiDeviceDescriptor* desc, int index) : index(index), descriptor(cloneOrEmpty(desc))
{
}

MidiManagerDev::~MidiManagerDev()
{
    discard(device);
    delete descriptor;
}

// The clone is made under the lock, but SetDescriptor runs after it is released because it takes
// StateLock itself and may reach into the device. The device object is not copied, and `seen`
// starts again at 0.
void MidiManagerDev::AssignFrom(MidiManagerDev const& other)
{
    std::unique_ptr<MidiDeviceDescriptor> otherDescriptor;
    {
        BLockHolder hold(StateLock());
        otherDescriptor.reset(other.descriptor->Clone());
        index = other.index;
        pending = other.pending;
        exists = other.exists;
        seen = 0;
        displayName = other.displayName;
        aliases.AssignFrom(&other.aliases);
    }
    SetDescriptor(otherDescriptor.get());
}

void MidiManagerDev::RebuildAliasList()
{
    // Without an alias manager instance the slot keeps its current list, and none is created here.
    if (TMidiAliasManager::IsInstanceAllocated())
        rebuildAliasList([](BString const& name, TAliasType type, TMidiAliasList& found) {
            TMidiAliasManager::instance()->FillAliasListByDevice(name, type, found);
        });
}

void MidiManagerDev::RebuildAliasListFrom(TMidiDeviceAliases const& all)
{
    rebuildAliasList(
        [&all](BString const& name, TAliasType type, TMidiAliasList& found) { all.fill(name, type, found); });
}

// Only existing slots rebuild. Name, index and type are snapshotted so that filling runs without
// StateLock. Each alias found is stamped with this slot's index and type before it replaces the
// slot's list.
template <class Fill>
void MidiManagerDev::rebuildAliasList(Fill const& fill)
{
    BString name;
    int slotIndex = -1;
    unsigned int type = 0;
    {
        BLockHolder hold(StateLock());
        if (!exists)
            return;
        name = descriptor->GetName();
        slotIndex = index;
        type = unsigned(descriptor->GetType());
    }
    TMidiAliasList found;
    fill(name, IsInput() ? AliasMidiIn : AliasMidiOut, found);
    for (int i = found.count - 1; i >= 0; --i)
        found.items[i]->SetMidiManagerDev(slotIndex, type);
    BLockHolder hold(StateLock());
    aliases.AssignFrom(&found);
}

void MidiManagerDev::GetAliasList(TMidiAliasList& list) const
{
    BLockHolder hold(StateLock());
    list.AssignFrom(&aliases);
}

int MidiManagerDev::GetIndex() const
{
    BLockHolder hold(StateLock());
    return index;
}

int MidiManagerDev::Exists() const
{
    BLockHolder hold(StateLock());
    return exists;
}

int MidiManagerDev::IsPending() const
{
    BLockHolder hold(StateLock());
    return pending;
}

BString MidiManagerDev::GetLastError() const
{
    BLockHolder hold(StateLock());
    return lastError;
}

int MidiManagerDev::IsOpen() const
{
    BLockHolder hold(StateLock());
    return device && device->IsOpen();
}

// Creates the device lazily, outside the lock, because CreateDevice takes StateLock and calls the
// factory. The result stays null when creation failed.
TMidiDeviceBase* MidiManagerDev::GetDev()
{
    {
        BLockHolder hold(StateLock());
        if (device)
            return device;
    }
    CreateDevice();
    BLockHolder hold(StateLock());
    return device;
}

BString MidiManagerDev::GetDisplayDevName() const
{
    BLockHolder hold(StateLock());
    // An empty display name falls back to the descriptor's name.
    return displayName.isNotEmpty() ? displayName : descriptor->GetName();
}

BString MidiManagerDev::GetName() const
{
    BLockHolder hold(StateLock());
    return descriptor->GetName();
}

unsigned int MidiManagerDev::GetType() const
{
    BLockHolder hold(StateLock());
    return unsigned(descriptor->GetType());
}

int MidiManagerDev::SameInterfaceName(BString const& text) const
{
    BLockHolder hold(StateLock());
    return descriptor->interfaceId.equalsIgnoreCase(text);
}

// Null is ignored, and an equal descriptor is not recloned. A device of the same type takes the
// new descriptor. A device of another type is detached and discarded, so the next GetDev makes one
// from the factory of the new type.
void MidiManagerDev::SetDescriptor(MidiDeviceDescriptor* desc)
{
    if (!desc)
        return;
    TMidiDeviceBase* current = nullptr;
    {
        BLockHolder hold(StateLock());
        if (!descriptor->IsEqual(desc)) {
            MidiDeviceDescriptor* clone = desc->Clone();
            delete descriptor;
            descriptor = clone;
        }
        current = device;
    }
    if (!current)
        return;
    if (current->GetDescriptor()->GetType() == desc->GetType())
        current->SetDescriptor(desc);
    else
        discard(detachDevice());
}

// Builds a placeholder for a port not present, with index -1 and empty identifiers. The factory is
// null when none of that type is registered.
void MidiManagerDev::SetDescriptor(unsigned int type, int input, BString const& name)
{
    MidiDeviceFactory* factory = MidiManager::instance()->GetFactory(type);
    auto placeholder = new MidiDeviceDescriptor(factory, input, -1, name, BString(), BString(), BString());
    BLockHolder hold(StateLock());
    delete descriptor;
    descriptor = placeholder;
}

// After installing the new device, passing the slot's own descriptor to SetDescriptor keeps that
// descriptor. It also hands it to the device, or drops the device when their types differ.
void MidiManagerDev::ReplaceDevice(TMidiDeviceBase* newDevice)
{
    discard(detachDevice());
    if (!newDevice)
        return;
    MidiDeviceDescriptor* own = nullptr;
    {
        BLockHolder hold(StateLock());
        newDevice->owner = this;
        newDevice->ownerIndex = index;
        device = newDevice;
        own = descriptor;
    }
    SetDescriptor(own);
}

TMidiDeviceBase* MidiManagerDev::detachDevice()
{
    BLockHolder hold(StateLock());
    TMidiDeviceBase* taken = device;
    device = nullptr;
    return taken;
}

// The slot first takes the device's descriptor, so slot and device agree before the device becomes
// visible to other threads.
void MidiManagerDev::adoptNewDevice(TMidiDeviceBase* newDevice)
{
    SetDescriptor(newDevice->GetDescriptor());
    BLockHolder hold(StateLock());
    newDevice->owner = this;
    newDevice->ownerIndex = index;
    device = newDevice;
}

BString MidiManagerDev::nameKey(int number)
{
    return IniListKey("Name", number);
}

BString MidiManagerDev::optionsKey(int number)
{
    return IniListKey("Options", number);
}

char MidiManagerDev::flag(bool on)
{
    return on ? 'T' : 'F';
}

MMDevIn::MMDevIn(unsigned int type, int index, BString const& name) : MidiManagerDev(nullptr, index)
{
    SetDescriptor(type, 1, name);
}

MMDevIn::MMDevIn(MidiDeviceDescriptor* desc, int index) : MidiManagerDev(desc, index) {}

// Any old device is discarded first, and the flags are snapshotted. Only an input device object is
// adopted, with the manager as its data listener so received messages reach OnMidiDeviceMessage. A
// null result leaves the slot without a device.
void MMDevIn::CreateDevice()
{
    discard(detachDevice());
    MidiDeviceDescriptor* own = nullptr;
    int sensing = 1;
    int clock = 1;
    {
        BLockHolder hold(StateLock());
        own = descriptor;
        sensing = activeSensing;
        clock = timingClock;
    }
    auto input = dynamic_cast<TMidiInputBase*>(own->CreateInputDevice());
    if (!input)
        return;
    input->SetDataListener(MidiManager::instance());
    input->SetActiveSensing(sensing);
    input->SetTimingClock(clock);
    adoptNewDevice(input);
}

// Input options: [0] active sensing, [1] timing clock, [2] and [3] type flags, [4..11] hex type. A
// shorter string leaves the missing settings at their current values.
void MMDevIn::loadFromIniFile(TIniFile& ini, int number)
{
    BString name = ini.ReadString(kSectionIn, nameKey(number), BString());
    BString options = ini.ReadString(kSectionIn, optionsKey(number), BString());
    if (options.length() >= 1)
        SetActiveSensing(options[0] == 'T');
    if (options.length() >= 2)
        SetTimingClock(options[1] == 'T');
    SetDescriptor(typeFromOptions(options, 2, 3, 4), 1, name);
}

void MMDevIn::saveToIniFile(TIniFile& ini, int number)
{
    BString options;
    {
        BLockHolder hold(StateLock());
        options.append(flag(activeSensing));
        options.append(flag(timingClock));
    }
    ini.WriteString(kSectionIn, nameKey(number), GetName());
    // Written as the two input flags followed by typeFlags, matching the positions loadFromIniFile
    // reads.
    ini.WriteString(kSectionIn, optionsKey(number), options + typeFlags(GetType()));
}

// Looks the thru list up by the slot's index. Without a router instance, or for a slot that does
// not exist, the old list stays.
void MMDevIn::RebuildThruList()
{
    int slotIndex = -1;
    {
        BLockHolder hold(StateLock());
        if (!exists)
            return;
        slotIndex = index;
    }
    if (!TMidiRouter::IsInstanceAllocated())
        return;
    TMidiAliasList found;
    TMidiRouter::instance()->GetRoutes().GetOutAliasesByInUserID(slotIndex, found);
    BLockHolder hold(StateLock());
    thru.AssignFrom(&found);
}

void MMDevIn::GetThruList(TMidiAliasList& list) const
{
    BLockHolder hold(StateLock());
    list.AssignFrom(&thru);
}

// The flags go through the setters so that a device this slot already holds receives them too.
void MMDevIn::AssignFrom(MMDevIn const& other)
{
    MidiManagerDev::AssignFrom(other);
    {
        BLockHolder hold(StateLock());
        thru.AssignFrom(&other.thru);
    }
    SetActiveSensing(other.GetActiveSensing());
    SetTimingClock(other.GetTimingClock());
}

int MMDevIn::IsInput() const
{
    return 1;
}

int MMDevIn::GetTimingClock() const
{
    BLockHolder hold(StateLock());
    return timingClock;
}

int MMDevIn::GetActiveSensing() const
{
    BLockHolder hold(StateLock());
    return activeSensing;
}

// The new value is pushed to an open input device only when it changed, and this happens under
// StateLock.
void MMDevIn::SetTimingClock(int on)
{
    BLockHolder hold(StateLock());
    if (on == timingClock)
        return;
    timingClock = on;
    if (auto input = dynamic_cast<TMidiInputBase*>(device))
        input->SetTimingClock(on);
}

void MMDevIn::SetActiveSensing(int on)
{
    BLockHolder hold(StateLock());
    if (on == activeSensing)
        return;
    activeSensing = on;
    if (auto input = dynamic_cast<TMidiInputBase*>(device))
        input->SetActiveSensing(on);
}

MMDevOut::MMDevOut(unsigned int type, int index, BString const& name) : MidiManagerDev(nullptr, index)
{
    SetDescriptor(type, 0, name);
}

MMDevOut::MMDevOut(MidiDeviceDescriptor* desc, int index) : MidiManagerDev(desc, index) {}

void MMDevOut::CreateDevice()
{
    discard(detachDevice());
    MidiDeviceDescriptor* own = nullptr;
    {
        BLockHolder hold(StateLock());
        own = descriptor;
    }
    if (TMidiDeviceBase* output = own->CreateOutputDevice())
        adoptNewDevice(output);
}

// Output options have no leading flags, so the type part starts at position 0.
void MMDevOut::loadFromIniFile(TIniFile& ini, int number)
{
    BString name = ini.ReadString(kSectionOut, nameKey(number), BString());
    BString options = ini.ReadString(kSectionOut, optionsKey(number), BString());
    SetDescriptor(typeFromOptions(options, 0, 1, 2), 0, name);
}

void MMDevOut::saveToIniFile(TIniFile& ini, int number)
{
    ini.WriteString(kSectionOut, nameKey(number), GetName());
    ini.WriteString(kSectionOut, optionsKey(number), typeFlags(GetType()));
}

int MMDevOut::IsInput() const
{
    return 0;
}

} // namespace Tr
