/*
 * Builds and runs the editor's single panel. createComponents lays every control out at fixed
 * pixel positions, and every control made here goes into ownedComponents, which the destructor
 * deletes. init, start and close tie settings, the MIDI layer and the last file into the window's
 * lifetime. A combo box's value is its selected id minus one, so -1 means nothing is chosen. The
 * modified flag drives the window title, and through change and unchange it also drives the
 * enabling of the controls.
 */
#include "app/editor/DravikContentPanel.h"

#include "app/BWindow.h"
#include "app/DravikWindow.h"
#include "app/IniPath.h"
#include "app/JuceUtils.h"
#include "foundation/Folders.h"
#include "foundation/PexaSystem.h"
#include "midi/MidiManager.h"

namespace {

char const* const makerWebAddress = "https://www.dravikon.example";
char const* const makerWebAddressText = "www.dravikon.example";
char const* const copyrightNotice = "(c) Dravikon";

constexpr int stepRowHeight = 19;

} // namespace

DravikContentPanel::DravikContentPanel()
{
    Tr::MidiManager::instance()->SetPersistent(1);
    // The panel's documents folder is a program subfolder of the user's documents folder, joined
    // with "/".
    documentsDir = Tr::getMyDocumentsDirectory() + "/" + "Dravik MIDI T";
    iniFilePath = perUserIniFilePath();
}

DravikContentPanel::~DravikContentPanel()
{
    stopMidi();
    ownedComponents.clearAndDelete();
    // The default look and feel is cleared after the owned components are deleted and before the
    // lookAndFeel member itself is destroyed, so nothing is left pointing at it.
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    Tr::PexaSystem::shutdown();
}

// Returns a new panel on the heap; the caller owns it.
BContentBase* CreateContentPanel()
{
    return new DravikContentPanel();
}

void DravikContentPanel::createComponents()
{
    BContentBase::createComponents();
    // The panel's look is the program's: message boxes, the question and the
    // file dialogs take it too, on the window's light grey.
    if (auto* window = BWindow::getInstance()) {
        window->setUsingNativeTitleBar(true);
        // Alert windows are drawn on the window's own background colour, so message boxes match
        // the panel.
        lookAndFeel.setColour(juce::AlertWindow::backgroundColourId, window->getBackgroundColour());
    }
    // Making the member the default is what lets dialogs created elsewhere use it too; the
    // destructor undoes this.
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);

    createMidiOutputBox();
    // The arguments are text, x, y, width, height and tooltip, in pixels of the panel.
    openButton = createButton("file OPEN", 34, 15, 81, 25, "load setting from file");
    saveButton = createButton("file SAVE", 34, 50, 81, 25, "save setting to file");
    sendButton = createButton("SEND", 131, 50, 215, 25, "send the settings to the device");
    createProgramControls();
    createStepControls();
    createGlobalControls();
    createFooter();
}

void DravikContentPanel::createProgramControls()
{
    // All program-level boxes are created with an empty tooltip.
    programBox = createComboBox(24, 109, 114, 15, DravikProgramTable, DravikProgramCount, "");
    programTypeBox = createComboBox(24, 131, 184, 15, DravikProgramTypeTable, DravikProgramTypeCount, "");
    stepCountBox = createComboBox(277, 131, 99, 15, DravikStepCountTable, DravikStepCountCount, "");
    baseSettingBox = createComboBox(128, 163, 254, 15, DravikBaseSettingTable, DravikBaseSettingCount, "");
    // This placeholder shows while nothing is selected, for example after a program type without a
    // base setting.
    baseSettingBox->setTextWhenNothingSelected("[not applicable]");
    createLabelFor(baseSettingBox, 29, "Base Setting:", juce::Justification::centredRight);
    durationBox = createComboBox(128, 184, 60, 15, DravikTempoTable, DravikTempoCount, "");
    durationBox->setTextWhenNothingSelected("[n/a]");
    createLabelFor(durationBox, 29, "Duration (sec):", juce::Justification::centredRight);
}

// Step box 0 sets the column; every further box sits one row below the previous one.
void DravikContentPanel::createStepControls()
{
    // Step k sits at y = 212 + 19k, so Step 16 (k = 15) lands at y 497. Its label starts at x 39
    // and is 61 pixels wide.
    juce::Rectangle<int> bounds(105, 212, 354, 15);
    for (int k = 0; k < stepsPerProgram; ++k) {
        comboBoxes[k] = createComboBox(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                                       nullptr, 0, "");
        createLabelFor(comboBoxes[k], 44, Tr::BString::format("Step %d:", k + 1).c_str(),
                       juce::Justification::centredLeft);
        bounds.translate(0, stepRowHeight);
    }
}

void DravikContentPanel::createGlobalControls()
{
    auto* channel = createComboBox(217, 535, 46, 15, DravikMIDIChannelTable, DravikMIDIChannelCount, "");
    // The global boxes are stored at fixed indices after the step boxes, so enableButtons can
    // reach them by index.
    comboBoxes[channelBoxIndex] = channel;
    createLabelFor(channel, 29, "Whammy MIDI Base Channel:", juce::Justification::centredLeft);
    auto* outputType = createComboBox(119, 555, 144, 15, DravikOutputTypeTable, DravikOutputTypeCount, "");
    comboBoxes[outputTypeBoxIndex] = outputType;
    createLabelFor(outputType, 29, "Output Type:", juce::Justification::centredLeft);
    // The two portamento rate boxes get no label.
    comboBoxes[loopRateBoxIndex] = createComboBox(283, 535, 202, 15, DravikPortamentoRateLoopTable,
                                                  DravikPortamentoRateLoopCount, "");
    comboBoxes[stepRateBoxIndex] = createComboBox(283, 555, 202, 15, DravikPortamentoRateStepTable,
                                                  DravikPortamentoRateStepCount, "");
}

void DravikContentPanel::createFooter()
{
    auto left = juce::Justification::centredLeft;
    createLabel(7, 580, 250, 24, "Dravik MIDI T - Programming Utility - v2.0", true, left);
    auto* webAddress = createLabel(267, 580, 130, 24, makerWebAddressText, true, left);
    int width = getPreferredWidth() == 0 ? 213 : getPreferredWidth() - 287;
    createLabel(280, 580, width, 24, copyrightNotice, true, juce::Justification::centredRight);
    // A transparent link over the address label catches the click and opens the address.
    linkButton = createLinkButton(makerWebAddress);
    // The link takes the address label's exact bounds, so the whole label text is clickable.
    linkButton->setBounds(webAddress->getBounds());
    own(linkButton);
}

void DravikContentPanel::own(juce::Component* component)
{
    ownedComponents.add(component);
}

juce::TextButton* DravikContentPanel::createButton(char const* text, int x, int y, int width, int height,
                                                   char const* tooltip)
{
    // The button is created with an empty name and the tooltip; its text is set just after.
    auto* button = new juce::TextButton(juce::String(), juce::String::fromUTF8(tooltip));
    button->setButtonText(juce::String::fromUTF8(text));
    // The button is light grey when off and dark grey when on, with black text in both states.
    button->setColour(juce::TextButton::buttonColourId, DravikLookAndFeel::lightGrey);
    button->setColour(juce::TextButton::buttonOnColourId, DravikLookAndFeel::darkGrey);
    button->setColour(juce::TextButton::textColourOnId, juce::Colours::black);
    button->setColour(juce::TextButton::textColourOffId, juce::Colours::black);
    button->setBounds(x, y, width, height);
    addAndMakeVisible(button);
    // The panel listens to every button; buttonClicked tells them apart by pointer.
    button->addListener(this);
    own(button);
    return button;
}

juce::ComboBox* DravikContentPanel::createComboBox(int x, int y, int width, int height,
                                                   DravikTableEntry const* table, int count, char const* tooltip)
{
    auto* box = new juce::ComboBox();
    // The box is owned right away, before anything else can fail or return.
    own(box);
    box->setTooltip(juce::String::fromUTF8(tooltip));
    box->setBounds(x, y, width, height);
    addAndMakeVisible(box);
    box->addListener(this);
    applyComboBoxDesign(box);
    fillComboBox(box, table, count, false, false, -1, false);
    return box;
}

// A label on its combo box's row, from x = indent - 5 to 5 pixels before the box
// (indent 29 starts it at x 24; the step labels take 44 and start at x 39).
juce::Label* DravikContentPanel::createLabelFor(juce::ComboBox* box, int indent, char const* text,
                                                juce::Justification justification)
{
    return createLabel(indent - 5, box->getY(), box->getX() - indent, box->getHeight(),
                       juce::String::fromUTF8(text), false, justification);
}

juce::Label* DravikContentPanel::createLabel(int x, int y, int width, int height, juce::String const& text,
                                             bool small, juce::Justification justification)
{
    auto* label = new juce::Label("l", text);
    own(label);
    // Small labels are 10-point and the others 13-point, both in the default monospaced font.
    label->setFont(juce::Font(juce::Font::getDefaultMonospacedFontName(), small ? 10.0f : 13.0f,
                              juce::Font::plain));
    label->setJustificationType(justification);
    label->setEditable(false, false, false);
    label->setColour(juce::Label::textColourId, juce::Colours::black);
    // A transparent background lets the window's colour show through behind the text.
    label->setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    // Drags that start on a label move the window, as on the background.
    label->addMouseListener(this, false);
    label->setBounds(x, y, width, height);
    addAndMakeVisible(label);
    return label;
}

void DravikContentPanel::applyComboBoxDesign(juce::ComboBox* box)
{
    box->setColour(juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    box->setColour(juce::ComboBox::textColourId, juce::Colours::black);
    box->setColour(juce::ComboBox::backgroundColourId, DravikLookAndFeel::darkGrey);
    box->setColour(juce::ComboBox::buttonColourId, DravikLookAndFeel::lightGrey);
    box->setColour(juce::ComboBox::arrowColourId, DravikLookAndFeel::darkGrey);
}

void DravikContentPanel::enableComboBox(juce::ComboBox* box, bool enabled)
{
    // A disabled box gets the light grey of its button area, so it reads as flat and inactive.
    box->setColour(juce::ComboBox::backgroundColourId,
                   enabled ? DravikLookAndFeel::darkGrey : DravikLookAndFeel::lightGrey);
    box->setEnabled(enabled);
}

// A frame inside the control that has the keyboard focus. Buttons and combo
// boxes repaint themselves as the focus comes and goes, and with them this.
void DravikContentPanel::paintOverChildren(juce::Graphics& g)
{
    // The loop climbs from the focused component to the panel's direct child, so focus inside a
    // combo box frames the whole box. Focus outside the panel ends at null and nothing is drawn.
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    while (focused != nullptr && focused->getParentComponent() != this)
        focused = focused->getParentComponent();
    if (focused == nullptr || !focused->isVisible())
        return;
    g.setColour(DravikLookAndFeel::focusMark);
    // The 2-pixel frame is drawn inside the child's bounds, which are already in this panel's
    // coordinates.
    g.drawRect(focused->getBounds(), 2);
}

int DravikContentPanel::comboBoxValue(juce::ComboBox const* box)
{
    // Ids start at 1, so the first item gives 0, and no selection (id 0) gives -1.
    return box->getSelectedId() - 1;
}

int DravikContentPanel::currentProgram() const
{
    // Before createComponents runs there is no program box, so no program is current.
    return programBox != nullptr ? comboBoxValue(programBox) : -1;
}

bool DravikContentPanel::init(juce::String const& commandLine)
{
    // Settings are loaded and ports listed only when the base init succeeds; the title is set
    // either way.
    bool goOn = BContentBase::init(commandLine);
    if (goOn) {
        loadSettings();
        listMidiPorts();
    }
    updateTitle();
    return goOn;
}

void DravikContentPanel::start(bool started)
{
    BContentBase::start(started);
    // The MIDI layer starts before the last file or template is loaded into the controls.
    startMidi();
    loadLastFileOrTemplate();
}

// A close or quit request while any box or file dialog is on screen (SEND's
// question, the unsaved-changes question, the save it leads to) is refused.
bool DravikContentPanel::canQuit()
{
    // Because of the short-circuit, the unsaved-changes question is asked only when no dialog is
    // already open.
    return !JuceUtils::isDialogOnScreen() && saveQuestion();
}

void DravikContentPanel::close()
{
    // MIDI stops before the base class closes, and the settings are written last.
    stopMidi();
    BContentBase::close();
    saveSettings();
}

void DravikContentPanel::buttonClicked(juce::Button* button)
{
    if (button == saveButton)
        save();
    else if (button == openButton)
        load();
    else if (button == sendButton)
        send();
}

void DravikContentPanel::enableButtons()
{
    // Called before the controls exist, this does nothing.
    if (programBox == nullptr)
        return;
    sendButton->setEnabled(sendAllowed());
    enableComboBox(programBox, true);
    enableProgramComponents();
    // The channel and rate boxes are always enabled; the output type box is left as it is.
    for (int index : { channelBoxIndex, loopRateBoxIndex, stepRateBoxIndex })
        enableComboBox(comboBoxes[index], true);
}

// The output type box keeps the state it was created in: enabled.
void DravikContentPanel::enableProgramComponents()
{
    // getSelectedItemIndex is -1 when no program is chosen, which disables every program and step
    // box.
    bool chosen = programBox->getSelectedItemIndex() >= 0;
    int type = comboBoxValue(programTypeBox);
    enableComboBox(programTypeBox, chosen);
    enableComboBox(stepCountBox, chosen);
    // The base setting applies to every program type except the one where each step has its own
    // settings.
    enableComboBox(baseSettingBox, chosen && type != differentSettingsType);
    enableComboBox(durationBox, chosen && hasDuration(type));
    int stepCount = comboBoxValue(stepCountBox);
    for (int k = 0; k < stepsPerProgram; ++k)
        enableComboBox(comboBoxes[k], chosen && k < stepCount);
}

void DravikContentPanel::change(bool alsoEnable)
{
    // Calling this again while already modified changes nothing, so enabling and retitling happen
    // only on the transition.
    if (modified)
        return;
    modified = true;
    if (alsoEnable)
        enableButtons();
    updateTitle();
}

void DravikContentPanel::unchange(bool alsoEnable)
{
    if (!modified)
        return;
    modified = false;
    if (alsoEnable)
        enableButtons();
    updateTitle();
}

void DravikContentPanel::updateTitle()
{
    // For example, with currentFile "/home/u/x.dmt" and unsaved changes, the title reads "Dravik
    // MIDI T - v2.0 - x.dmt *".
    juce::String title = juce::String("Dravik MIDI T") + " - v" + "2.0";
    if (currentFile.isNotEmpty())
        title << " - " << currentFile.fromLastOccurrenceOf("/", false, false);
    if (modified)
        title << " *";
    // Without a window the title is built but not shown anywhere.
    if (auto* window = BWindow::getInstance())
        window->setName(title);
}
