/*
 * Gives each panel test a fresh MIDI layer, a temporary HOME, and hooks that record every message
 * box and file dialog and answer them from queues the test fills. TearDown closes the window,
 * restores the hooks and HOME, and fails when queued answers were left unused. The helpers show or
 * start the window, find widgets by their exact bounds, and drive the panel as a user would.
 * Answers must be queued before the action that raises a box.
 */
#include "tests/app/editor/gui/PanelTestSupport.h"

#include "app/IniPath.h"
#include "foundation/gui/JuceString.h"
#include "tests/app/KeptMidiLayer.h"
#include "tests/support/DispatchLoop.h"

#include <cstdlib>

Bytes defaultTemplate()
{
    return Bytes(DravikDefaultTemplate, DravikDefaultTemplate + DravikDefaultTemplateSize);
}

void PanelTest::SetUp()
{
    midi = &resetMidiLayer();
    // HOME is pointed at a new temporary directory, so the ini file and homeFile paths land there
    // and are deleted at TearDown.
    previousHome = juce::String::fromUTF8(std::getenv("HOME"));
    home = juce::File::createTempFile("home");
    ASSERT_TRUE(home.createDirectory());
    ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    previousDialogHook = JuceUtils::setDialogHook([this](JuceUtils::Dialog const& dialog) {
        dialogs.push_back(dialog);
        // whileShown runs after the box is recorded and before it is answered, so a test can act
        // while the box is on screen.
        if (whileShown)
            whileShown();
        // An empty queue means a box the test did not expect: it is reported and answered Cancel
        // so the panel carries on.
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected box: " << dialog.message;
            return JuceUtils::Cancel;
        }
        // Answers are used in order: with {Yes, Ok}, the question gets Yes and the error box that
        // follows gets Ok.
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    });
    Tr::setFileDialogHook([this](Tr::FileDialogRequest const& request) {
        fileRequests.push_back(request);
        if (whileShown)
            whileShown();
        if (chosenFiles.empty()) {
            ADD_FAILURE() << "unexpected file dialog: " << request.title.c_str();
            // An unexpected file dialog is answered with an empty path.
            return Tr::BString();
        }
        auto path = chosenFiles.front();
        chosenFiles.pop_front();
        return path;
    });
}

void PanelTest::TearDown()
{
    // Closing comes before the hooks are removed, so boxes raised while closing still reach this
    // test's hooks.
    closeWindow();
    guitest::endWithADispatchedMessage();
    Tr::setFileDialogHook(nullptr);
    JuceUtils::setDialogHook(previousDialogHook);
    ::setenv("HOME", previousHome.toRawUTF8(), 1);
    home.deleteRecursively();
    EXPECT_TRUE(answers.empty()) << "unused box answers";
    EXPECT_TRUE(chosenFiles.empty()) << "unused file dialog answers";
}

DravikContentPanel& PanelTest::startPanel()
{
    showWindow();
    // Throws when the panel has not started within the pump's limit of 10000.
    if (!guitest::pumpUntil([this] { return panel->isStarted(); }, 10000))
        throw std::runtime_error("the panel did not start");
    return *panel;
}

DravikContentPanel& PanelTest::showWindow()
{
    window = std::make_unique<PanelWindow>(makePanel);
    window->init("", false, false);
    panel = dynamic_cast<DravikContentPanel*>(window->getContent());
    if (panel == nullptr)
        throw std::runtime_error("the window has no settings panel");
    return *panel;
}

DravikContentPanel& PanelTest::restartPanel()
{
    closeWindow();
    return startPanel();
}

void PanelTest::closeWindow()
{
    // The panel belongs to the window's content, so the pointer is cleared before reset destroys
    // it.
    panel = nullptr;
    window.reset();
}

juce::String PanelTest::title() const
{
    return window->getName();
}

Bytes PanelTest::storedImage()
{
    Bytes bytes(DravikDefaultTemplateSize);
    panel->saveToMem(bytes.data(), DravikDefaultTemplateSize);
    return bytes;
}

juce::File PanelTest::homeFile(juce::String const& relativePath) const
{
    return home.getChildFile(relativePath);
}

juce::File PanelTest::writeFile(juce::String const& name, Bytes const& bytes) const
{
    auto file = homeFile(name);
    file.getParentDirectory().createDirectory();
    // JUCE deletes the file when given no data.
    if (bytes.empty())
        file.replaceWithText("");
    else
        file.replaceWithData(bytes.data(), bytes.size());
    return file;
}

Bytes PanelTest::readFile(juce::File const& file)
{
    juce::MemoryBlock block;
    // A file that cannot be read gives empty bytes, the same as an empty file.
    if (!file.loadFileAsData(block))
        return {};
    auto const* data = static_cast<unsigned char const*>(block.getData());
    return Bytes(data, data + block.getSize());
}

juce::File PanelTest::iniFile() const
{
    return juce::File(Tr::JuceStringFrom(perUserIniFilePath()));
}

juce::ComboBox* PanelTest::comboAt(int x, int y, int width, int height) const
{
    juce::Rectangle<int> bounds(x, y, width, height);
    for (auto* box : childrenOfType<juce::ComboBox>(*panel))
        if (box->getBounds() == bounds)
            return box;
    throw std::runtime_error("no combo box at " + bounds.toString().toStdString());
}

juce::TextButton& PanelTest::sendButton() const
{
    for (auto* button : childrenOfType<juce::TextButton>(*panel))
        if (button->getBounds() == juce::Rectangle<int>(131, 50, 215, 25))
            return *button;
    throw std::runtime_error("no SEND button");
}

void PanelTest::clickSend(std::initializer_list<JuceUtils::DialogReturnCode> replies)
{
    // Answers are queued before the click because the click's boxes are answered inside
    // buttonClicked.
    answers.insert(answers.end(), replies);
    panel->buttonClicked(&sendButton());
}

void PanelTest::choose(juce::ComboBox* box, juce::String const& text)
{
    for (int i = 0; i < box->getNumItems(); ++i) {
        if (box->getItemText(i) == text) {
            // The synchronous notification runs the panel's listener before choose returns.
            box->setSelectedItemIndex(i, juce::sendNotificationSync);
            return;
        }
    }
    throw std::runtime_error("no item " + text.toStdString());
}

void PanelTest::makeChange()
{
    choose(loopRateBox(), "slow Loop Portamento");
}
