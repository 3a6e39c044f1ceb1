/*
 * Keeps the process's MIDI aliases in one owned list of TMidiAlias objects, guarded by
 * TMidiAlias::StateLock. Each method that changes aliases works under that lock, notes whether
 * anything changed, and then calls FireAliasChangeEvent after the lock is released, where an open
 * batch of the calling thread may hold the event back until EndUpdate. Device aliases are renewed
 * from the MIDI manager's slots when maintaining is turned on and on each device-list change.
 * Loading and saving go through the ini file's alias section, and saving asks the MIDI manager
 * which device slots are open. Removed aliases stay in the list with type AliasNone, so pointers
 * to them stay valid.
 */
#include "midi/TMidiAliasManager.h"

#include "midi/MidiManagerMadeInstance.h"

#include <map>
#include <memory>
#include <vector>

namespace Tr {

namespace {

// Each slot of the direction by its name, the last of a name winning as GetDevIndex
// finds it: one pass over the slots rather than one per alias.
std::map<BString, MidiManagerDev*> slotsByName(MidiManager& manager, int input)
{
    // Keyed by the exact slot name, so a later slot of the same name overwrites an earlier one;
    // null descriptors are skipped.
    std::map<BString, MidiManagerDev*> slots;
    for (int i = 0, count = manager.GetDevCount(input); i < count; ++i)
        if (MidiManagerDev* slot = manager.GetDevDescriptor(i, input))
            slots[slot->GetName()] = slot;
    return slots;
}

} // namespace

std::atomic<TMidiAliasManager*> TMidiAliasManager::inst{nullptr};
std::atomic<int> TMidiAliasManager::hadAlreadyBeenDestroyed{0};

TMidiAliasManager* TMidiAliasManager::instance()
{
    return midiManagerMadeInstance(inst, hadAlreadyBeenDestroyed, "Cannot re-instantiate TMidiAliasManager!",
                                   [] { return new TMidiAliasManager; });
}

bool TMidiAliasManager::IsInstanceAllocated()
{
    return inst != nullptr;
}

TMidiAliasManager::TMidiAliasManager()
{
    inst = this;
    // Device aliases are kept from the start: this renews them now and registers for device-list
    // changes.
    setMaintainDeviceAliases(1);
}

TMidiAliasManager::~TMidiAliasManager()
{
    // Unregisters before the aliases are deleted, and only from a MIDI manager that still exists.
    if (MidiManager::IsInstanceAllocated())
        MidiManager::instance()->RemoveDevListChangeListener(this);
    {
        BLockHolder hold(TMidiAlias::StateLock());
        // The list owns its aliases and deletes every one here, so alias pointers held elsewhere
        // are invalid from this point on.
        aliases.clearAndDelete();
    }
    listeners.clear();
    inst = nullptr;
    // Set last; from here on instance() throws rather than making a second manager.
    hadAlreadyBeenDestroyed = 1;
}

void TMidiAliasManager::setMaintainDeviceAliases(int on)
{
    int value = on ? 1 : 0;
    // exchange returns the old value, so a call that changes nothing returns at once. Turning
    // maintaining off only clears the flag: the device-list listener stays registered, and
    // OnMidiDeviceListChanged ignores its calls.
    if (maintainingDeviceAliases.exchange(value) == value || !value)
        return;
    addDeviceAliases();
    MidiManager::instance()->AddDevListChangeListener(this);
}

int TMidiAliasManager::isMaintainingDeviceAliases() const
{
    return maintainingDeviceAliases;
}

void TMidiAliasManager::OnMidiDeviceListChanged()
{
    // While the flag is off, a device-list change leaves the aliases as they are.
    if (maintainingDeviceAliases)
        addDeviceAliases();
}

TMidiAlias* TMidiAliasManager::GetAliasByName(BString const& name, TAliasType type, int create)
{
    TMidiAlias* alias = nullptr;
    bool added = false;
    {
        BLockHolder hold(TMidiAlias::StateLock());
        int index = indexOfLocked(name, type);
        // A missing alias is added with an empty device name; an alias that exists is not
        // repointed.
        if (index < 0 && create) {
            index = appendLocked(name, BString(), type);
            added = true;
        }
        if (index < 0)
            return nullptr;
        alias = aliases.items[index];
        // With create, an alias that already existed is also marked as used by the project, but
        // only a new alias fires an event.
        if (create)
            alias->projectUse |= 1;
    }
    // Fired after the lock is released, because the lock is never held while listeners run.
    if (added)
        FireAliasChangeEvent();
    return alias;
}

bool TMidiAliasManager::ModifyAlias(BString const& name, TAliasType type, BString const& newName,
                                    BString const& newDeviceName, bool addIfMissing)
{
    {
        BLockHolder hold(TMidiAlias::StateLock());
        int index = indexOfLocked(name, type);
        if (index < 0) {
            if (!addIfMissing)
                return false;
            // The added alias takes newName and newDeviceName, not the name it was looked up by.
            appendLocked(newName, newDeviceName, type);
        } else {
            TMidiAlias* alias = aliases.items[index];
            // Compared exactly, unlike the lookup: renaming "keys" to "Keys" counts as a change
            // and fires an event.
            if (alias->name == newName && alias->deviceName == newDeviceName)
                return false;
            alias->name = newName;
            alias->deviceName = newDeviceName;
        }
    }
    FireAliasChangeEvent();
    return true;
}

int TMidiAliasManager::AddAlias(BString const& name, BString const& deviceName, TAliasType type)
{
    int index = -1;
    {
        BLockHolder hold(TMidiAlias::StateLock());
        index = indexOfLocked(name, type);
        // An existing alias is only moved to the new device; when it already names that device
        // (ignoring case), its index returns with no event.
        if (index < 0)
            index = appendLocked(name, deviceName, type);
        else if (!pointAt(aliases.items[index], deviceName))
            return index;
    }
    FireAliasChangeEvent();
    return index;
}

int TMidiAliasManager::IndexOf(BString const& name, TAliasType type) const
{
    BLockHolder hold(TMidiAlias::StateLock());
    return indexOfLocked(name, type);
}

int TMidiAliasManager::Exists(BString const& name, TAliasType type) const
{
    return IndexOf(name, type) >= 0;
}

int TMidiAliasManager::IndexOfByRef(TMidiAlias* alias) const
{
    if (!alias)
        return -1;
    BLockHolder hold(TMidiAlias::StateLock());
    // Compares addresses, so a removed alias still has an index.
    return aliases.indexOf(alias);
}

TMidiAlias* TMidiAliasManager::GetAlias(int index) const
{
    BLockHolder hold(TMidiAlias::StateLock());
    return index >= 0 && index < aliases.count ? aliases.items[index] : nullptr;
}

int TMidiAliasManager::GetCount() const
{
    BLockHolder hold(TMidiAlias::StateLock());
    return aliases.count;
}

int TMidiAliasManager::GetCountOfValid() const
{
    BLockHolder hold(TMidiAlias::StateLock());
    // Removed aliases are those of type AliasNone: 5 aliases with 2 removed give 3.
    return aliases.count - aliases.GetCountOfType(AliasNone);
}

int TMidiAliasManager::GetCountOfType(TAliasType type) const
{
    BLockHolder hold(TMidiAlias::StateLock());
    return aliases.GetCountOfType(type);
}

void TMidiAliasManager::FillAliasListByDevice(BString const& deviceName, TAliasType type, TMidiAliasList& list) const
{
    BLockHolder hold(TMidiAlias::StateLock());
    // The list is emptied first, and its Add skips duplicates.
    list.clear();
    for (int i = 0; i < aliases.count; ++i) {
        TMidiAlias* alias = aliases.items[i];
        if (alias->type == type && alias->deviceName.equalsIgnoreCase(deviceName))
            list.Add(alias);
    }
}

TMidiDeviceAliases TMidiAliasManager::GetAliasesByDevice() const
{
    BLockHolder hold(TMidiAlias::StateLock());
    // Built under the lock in list order, so callers can fill many ports' lists from it with fill
    // instead of calling FillAliasListByDevice once per port.
    TMidiDeviceAliases all;
    for (int i = 0; i < aliases.count; ++i)
        all.add(aliases.items[i]);
    return all;
}

void TMidiAliasManager::FillAliasListByType(TAliasType type, TMidiAliasList& list) const
{
    BLockHolder hold(TMidiAlias::StateLock());
    list.clear();
    for (int i = 0; i < aliases.count; ++i)
        if (aliases.items[i]->type == type)
            list.Add(aliases.items[i]);
}

bool TMidiAliasManager::RemoveAlias(int index)
{
    {
        BLockHolder hold(TMidiAlias::StateLock());
        // An index out of range, or an alias that is already removed, returns false with no event.
        if (index < 0 || index >= aliases.count || aliases.items[index]->type == AliasNone)
            return false;
        // The alias is not deleted; it keeps its index and address. As AliasNone, no lookup of a
        // real type finds it, and saving leaves it out.
        aliases.items[index]->type = AliasNone;
    }
    FireAliasChangeEvent();
    return true;
}

void TMidiAliasManager::RemoveAll()
{
    bool changed = false;
    {
        BLockHolder hold(TMidiAlias::StateLock());
        for (int i = 0; i < aliases.count; ++i) {
            // changed stays true once any live alias is found, so a list holding only removed
            // aliases fires nothing.
            changed = changed || aliases.items[i]->type != AliasNone;
            aliases.items[i]->type = AliasNone;
        }
    }
    if (changed)
        FireAliasChangeEvent();
}

void TMidiAliasManager::ClearProjectUse()
{
    // Fires no event.
    BLockHolder hold(TMidiAlias::StateLock());
    for (int i = 0; i < aliases.count; ++i)
        aliases.items[i]->projectUse = 0;
}

void TMidiAliasManager::DumpAliases() {}

void TMidiAliasManager::BeginUpdate()
{
    BLockHolder hold(TMidiAlias::StateLock());
    batches.begin();
}

void TMidiAliasManager::EndUpdate()
{
    bool held;
    {
        BLockHolder hold(TMidiAlias::StateLock());
        // When end reports that the batch held something back, the one owed event fires here,
        // after the lock is released.
        held = batches.end();
    }
    if (held)
        FireAliasChangeEvent();
}

void TMidiAliasManager::FireAliasChangeEvent()
{
    {
        BLockHolder hold(TMidiAlias::StateLock());
        // While a batch of this thread is open, the event is held back for EndUpdate; listeners
        // are only ever called after the lock is released.
        if (batches.hold())
            return;
    }
    listeners.forEach(false, [](TMidiAliasChangeListener* listener) { listener->OnMidiAliasListChanged(); });
}

void TMidiAliasManager::AddAliasChangeListener(TMidiAliasChangeListener* listener)
{
    listeners.add(listener);
}

void TMidiAliasManager::RemoveAliasChangeListener(TMidiAliasChangeListener* listener)
{
    listeners.remove(listener);
}

// An entry of a name already there updates that alias, taking the stored case of
// its name and the stored device; the one event at the end tells of it.
void TMidiAliasManager::loadFromIniFile(TIniFile& ini)
{
    {
        BLockHolder hold(TMidiAlias::StateLock());
        AliasIndex known = indexLocked();
        // Entries are read from index 0 up to the first missing or empty Name entry; any entries
        // after a gap are never read.
        for (int i = 0; ini.ValueExists(SECTION_ALIAS, IniListKey(IDENT_NAME, i)); ++i) {
            BString name = ini.ReadString(SECTION_ALIAS, IniListKey(IDENT_NAME, i), BString());
            if (name.isEmpty())
                break;
            // The alias reads its own type and device from entry i. It stays owned by the
            // unique_ptr until the list takes it.
            auto loaded = std::make_unique<TMidiAlias>(name, ini, i);
            // The index built from the list is updated as entries are added, so a later entry of
            // the same type and name updates the alias an earlier one added. Example: Name0 "Keys"
            // and Name1 "KEYS", both of type 1, give one alias named "KEYS" with entry 1's device.
            // A removed alias has type AliasNone, so only an entry loaded with type 0 lands on it.
            auto entry = known.emplace(indexKey(name, loaded->type), loaded.get());
            if (entry.second) {
                aliases.add(loaded.release());
                continue;
            }
            // The duplicate that was loaded is deleted when loaded goes out of scope; only its
            // name and device are kept.
            entry.first->second->name = name;
            entry.first->second->deviceName = loaded->deviceName;
        }
    }
    // Fired even when the file held no entries.
    FireAliasChangeEvent();
}

// The old entries go first, in one pass, so that writing an alias only appends it.
void TMidiAliasManager::saveToIniFile(TIniFile& ini)
{
    std::vector<TMidiAlias*> all;
    {
        BLockHolder hold(TMidiAlias::StateLock());
        // Only the pointers are copied under the lock, since the MIDI manager must not be called
        // while it is held. Aliases are deleted only in the destructor, so these pointers stay
        // valid.
        all.assign(aliases.items, aliases.items + aliases.count);
    }
    // Index 0 holds the output slots and index 1 the input slots, matching IsInput. Without a MIDI
    // manager both maps stay empty, so every device alias is left out.
    std::map<BString, MidiManagerDev*> slots[2];
    if (MidiManager::IsInstanceAllocated())
        for (int input : {0, 1})
            slots[input] = slotsByName(*MidiManager::instance(), input);
    std::vector<TMidiAlias*> saved;
    for (TMidiAlias* alias : all)
        if (isSaved(alias, slots[alias->IsInput() ? 1 : 0]))
            saved.push_back(alias);
    DeleteIniList(ini, SECTION_ALIAS, {IDENT_NAME, IDENT_DEVICE}, int(saved.size()));
    // Written under consecutive indexes from 0, so loadFromIniFile, which stops at the first gap,
    // reads all of them back.
    for (size_t n = 0; n < saved.size(); ++n)
        saved[n]->saveToIniFile(ini, int(n));
}

// A device alias is kept only while its device is to be opened at the next start.
bool TMidiAliasManager::isSaved(TMidiAlias* alias, std::map<BString, MidiManagerDev*> const& slots)
{
    // Removed aliases are never saved.
    if (alias->GetType() == AliasNone)
        return false;
    BString deviceName = alias->GetDeviceName();
    // Example: "Keys" pointing at "USB Port" is always kept. "USB Port" pointing at "USB Port" is
    // kept only while the slot named exactly "USB Port" is open or pending.
    if (!alias->GetName().equalsIgnoreCase(deviceName))
        return true;
    auto slot = slots.find(deviceName);
    return slot != slots.end() && (slot->second->IsOpen() || slot->second->IsPending());
}

int TMidiAliasManager::indexOfLocked(BString const& name, TAliasType type) const
{
    // A linear search in which the first match wins; asked for AliasNone, it finds removed
    // aliases.
    for (int i = 0; i < aliases.count; ++i)
        if (aliases.items[i]->type == type && aliases.items[i]->name.equalsIgnoreCase(name))
            return i;
    return -1;
}

TMidiAliasManager::AliasIndex TMidiAliasManager::indexLocked() const
{
    AliasIndex index;
    // emplace keeps the first alias of a key, so this index agrees with indexOfLocked when names
    // are duplicated.
    for (int i = 0; i < aliases.count; ++i)
        index.emplace(indexKey(aliases.items[i]->name, aliases.items[i]->type), aliases.items[i]);
    return index;
}

TMidiAliasManager::AliasIndex::key_type TMidiAliasManager::indexKey(BString const& name, TAliasType type)
{
    // Upper-casing the name lets one map key stand for every case of that name.
    return {type, name.toUpper()};
}

int TMidiAliasManager::appendLocked(BString const& name, BString const& deviceName, TAliasType type)
{
    // The list takes ownership, and the new alias's index is the last one.
    aliases.add(new TMidiAlias(name, deviceName, type));
    return aliases.count - 1;
}

// One event at the end, when any device alias was made or pointed back at its
// device. Only present ports get one: the alias of a port known only from the ini
// file would be saved beside the port's own entry, doubling it at every close. The
// names are taken first: the MIDI manager is not called under the lock.
void TMidiAliasManager::addDeviceAliases()
{
    MidiManager* manager = MidiManager::instance();
    std::vector<AliasIndex::key_type> devices;
    for (int input : {0, 1}) {
        TAliasType type = input ? AliasMidiIn : AliasMidiOut;
        // Only slots whose descriptor is found and whose device exists get an alias.
        for (int i = 0, count = manager->GetDevCount(input); i < count; ++i) {
            MidiManagerDev* slot = nullptr;
            if (manager->GetDevDescriptor(i, input, slot) && slot->Exists())
                devices.emplace_back(type, slot->GetName());
        }
    }
    bool changed = false;
    {
        BLockHolder hold(TMidiAlias::StateLock());
        AliasIndex known = indexLocked();
        for (auto const& device : devices) {
            // Inserted with a null pointer; when the key is new, an alias named like the device is
            // appended and entered in the index, so a device listed twice gets one alias. A
            // removed alias has type AliasNone and so a different key: for a removed "Port A"
            // beside a present input "Port A", a second alias "Port A" of type MIDI IN is
            // appended.
            auto entry = known.emplace(indexKey(device.second, device.first), nullptr);
            if (entry.second) {
                int added = appendLocked(device.second, device.second, device.first);
                entry.first->second = aliases.items[added];
                changed = true;
            }
            TMidiAlias* alias = entry.first->second;
            // Every present device's alias is marked as used by the project, and this is not
            // counted as a change.
            alias->projectUse |= 1;
            // An alias of the device's name that points at another device is pointed back at this
            // one; a device name that differs only in case is left as stored.
            if (!alias->deviceName.equalsIgnoreCase(device.second)) {
                alias->deviceName = device.second;
                changed = true;
            }
        }
    }
    if (changed)
        FireAliasChangeEvent();
}

bool TMidiAliasManager::pointAt(TMidiAlias* alias, BString const& deviceName)
{
    BLockHolder hold(TMidiAlias::StateLock());
    // A device name that differs only in case is left as stored and counts as no change.
    if (alias->deviceName.equalsIgnoreCase(deviceName))
        return false;
    alias->deviceName = deviceName;
    return true;
}

} // namespace Tr
