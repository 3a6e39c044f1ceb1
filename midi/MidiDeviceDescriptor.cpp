/*
 * Compares, copies and keys MIDI port descriptors, and leaves device creation and type lookups to
 * the descriptor's factory. Matches, IdsKey and NumberKey follow one rule: a descriptor with
 * neither interface id nor serial is told apart by its duplicate number, any other by those ids,
 * ignoring case. isPairOf links an input with an output of the same device port. Without a
 * factory, type queries give 0 or an empty text and device creation gives null.
 */
#include "midi/MidiDeviceDescriptor.h"

#include "midi/MidiDeviceFactory.h"

namespace Tr {

namespace {

// Both have a factory, and they differ.
bool fromOtherFactory(MidiDeviceDescriptor const& a, MidiDeviceDescriptor const& b)
{
    // A null factory on either side never counts as a difference, so such descriptors can still
    // match.
    return a.factory && b.factory && a.factory != b.factory;
}

// The name without one leading "From " and then one leading "To ".
BString withoutDirectionWord(BString const& name)
{
    // Trace: "To From Synth" keeps "To " first, loses it second, and gives "From Synth".
    BString rest = name.startsWith("From ") ? name.substr(5) : name;
    return rest.startsWith("To ") ? rest.substr(3) : rest;
}

} // namespace

MidiDeviceDescriptor::MidiDeviceDescriptor() : factory(nullptr), input(0), index(0), duplicateNumber(0) {}

MidiDeviceDescriptor::MidiDeviceDescriptor(MidiDeviceFactory* factory, int input, int index, BString const& name,
                                           BString const& serial, BString const& interfaceId,
                                           BString const& furtherId)
    : factory(factory), input(input), index(index), name(name), duplicateNumber(0), interfaceId(interfaceId),
      serial(serial), furtherId(furtherId)
{
}

MidiDeviceDescriptor::~MidiDeviceDescriptor() = default;

// Also copies publicName, which the field constructor leaves empty.
void MidiDeviceDescriptor::AssignFrom(MidiDeviceDescriptor const& other)
{
    factory = other.factory;
    input = other.input;
    index = other.index;
    name = other.name;
    publicName = other.publicName;
    duplicateNumber = other.duplicateNumber;
    interfaceId = other.interfaceId;
    serial = other.serial;
    furtherId = other.furtherId;
}

MidiDeviceDescriptor* MidiDeviceDescriptor::Clone() const
{
    auto copy = new MidiDeviceDescriptor;
    copy->AssignFrom(*this);
    return copy;
}

int MidiDeviceDescriptor::Matches(MidiDeviceDescriptor const* other) const
{
    if (!other || fromOtherFactory(*this, *other))
        return 0;
    if (input != other->input || name != other->name || publicName != other->publicName)
        return 0;
    // Only this descriptor's ids choose the rule: with none here, other's ids are ignored, so a
    // remembered port without ids and number 2 matches a live one with a serial and number 2.
    if (interfaceId.isEmpty() && serial.isEmpty())
        return duplicateNumber == other->duplicateNumber;
    return interfaceId.equalsIgnoreCase(other->interfaceId) && serial.equalsIgnoreCase(other->serial);
}

namespace {

std::string nameKey(MidiDeviceDescriptor const& desc)
{
    // The '\0' separators keep name "ab" with public name "c" apart from "a" with "bc".
    return std::string(1, char('0' + desc.input)) + '\0' + desc.name.c_str() + '\0' + desc.publicName.c_str() + '\0';
}

} // namespace

std::string MidiDeviceDescriptor::IdsKey() const
{
    // Upper-casing mirrors equalsIgnoreCase in Matches; the 'I' and 'D' tags keep an ids key from
    // ever equalling a number key.
    return nameKey(*this) + 'I' + interfaceId.toUpper().c_str() + '\0' + serial.toUpper().c_str();
}

std::string MidiDeviceDescriptor::NumberKey() const
{
    return nameKey(*this) + 'D' + std::to_string(duplicateNumber);
}

int MidiDeviceDescriptor::isPairOf(MidiDeviceDescriptor const* other) const
{
    if (!other || fromOtherFactory(*this, *other) || input == other->input)
        return 0;
    // With an interface id here, names and duplicate numbers are ignored; without one, "From
    // Synth" and "To Synth" pair when public names and numbers agree.
    if (interfaceId.isNotEmpty())
        return interfaceId == other->interfaceId;
    return publicName == other->publicName &&
           withoutDirectionWord(name) == withoutDirectionWord(other->name) &&
           duplicateNumber == other->duplicateNumber;
}

int MidiDeviceDescriptor::IsEqual(MidiDeviceDescriptor const* other) const
{
    return other && factory == other->factory && input == other->input &&
           duplicateNumber == other->duplicateNumber && index == other->index && name == other->name &&
           publicName == other->publicName && serial == other->serial && furtherId == other->furtherId &&
           interfaceId == other->interfaceId;
}

BString MidiDeviceDescriptor::GetName() const
{
    // Numbers 0 and 1 leave the name bare; "Synth" with 2 gives "Synth (2)".
    return duplicateNumber > 1 ? BString::format("%s (%d)", name.c_str(), duplicateNumber) : name;
}

void MidiDeviceDescriptor::InvalidateSerialAndInterface()
{
    serial.clear();
    interfaceId.clear();
}

int MidiDeviceDescriptor::GetType() const
{
    return factory ? factory->GetType() : 0;
}

BString MidiDeviceDescriptor::GetTypeName() const
{
    return factory ? factory->GetTypeName(input) : BString();
}

TMidiDeviceBase* MidiDeviceDescriptor::CreateDevice()
{
    return factory ? factory->CreateDevice(this) : nullptr;
}

TMidiDeviceBase* MidiDeviceDescriptor::CreateInputDevice()
{
    // A nonzero input marks an input port.
    return input ? CreateDevice() : nullptr;
}

TMidiDeviceBase* MidiDeviceDescriptor::CreateOutputDevice()
{
    return input ? nullptr : CreateDevice();
}

} // namespace Tr
