/*
 * Runs the life of a floating window around one colour picker, from construction to a close that
 * happens once. The constructor looks up the active editor, builds the picker for it and, when
 * asked, puts the window on the desktop. After that, keyboard focus decides its fate: gaining
 * focus brings it to the front, losing focus starts a timer that may close it. The close button,
 * Escape and that timer all meet in closeAsync, whose posted call tears the picker down through
 * finishClosing and then runs onClosed.
 */
#include "shared/kit/DwisColourPickerWindow.h"

#include "platform/StaticWindowGravity.h"

namespace
{
constexpr juce::uint32 windowBackground = 0xFF36383D;
constexpr juce::uint32 noPickerBackground = 0xFF000000;
} // namespace

//==============================================================================
void DwisColourPickerWindow::BorderBoundsConstrainer::checkBounds (juce::Rectangle<int>& bounds,
                                                                  const juce::Rectangle<int>& previousBounds,
                                                                  const juce::Rectangle<int>& limits,
                                                                  bool isStretchingTop, bool isStretchingLeft,
                                                                  bool isStretchingBottom, bool isStretchingRight)
{
    // The stock check must see only the area inside the frame, or the frame would count towards
    // the aspect ratio. With a frame 20 high at the top, outer bounds of 769 x 170 are checked as
    // 769 x 150, and the result then gets the 20 back.
    border.subtractFrom (bounds);
    juce::ComponentBoundsConstrainer::checkBounds (bounds, border.subtractedFrom (previousBounds), limits,
                                                   isStretchingTop, isStretchingLeft, isStretchingBottom,
                                                   isStretchingRight);
    border.addTo (bounds);
}

void DwisColourPickerWindow::DwisColourWindowTitleBarLAF::drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics& g,
                                                                                     int w, int h, int, int,
                                                                                     const juce::Image*, bool)
{
    g.setColour (juce::Colour (0xFFFF0000u));
    g.fillRect (0, 0, w, h);
}

//==============================================================================
DwisColourPickerWindow::DwisColourPickerWindow (juce::AudioProcessor& p, bool placeOnDesktop)
    : juce::DocumentWindow ("Dialwise Colour Picker", juce::Colour (windowBackground), juce::DocumentWindow::closeButton, false),
      processor (p)
{
    setUsingNativeTitleBar (false);
    // The window refers to a member that is destroyed before the base class, so the destructor has
    // to detach it again.
    setLookAndFeel (&lookAndFeel);
    setResizable (false, false);
    setTitleBarHeight (0);
    constrainer.setFixedAspectRatio (aspectRatio);

    juce::AudioProcessorEditor* active = nullptr;
    {
        // The lock covers just the read of the editor pointer, so audio processing is not held up
        // while the window is built.
        const juce::ScopedLock lock (processor.getCallbackLock());
        active = processor.getActiveEditor();
    }

    // The cast gives null both when no editor is open and when the open one is of another type;
    // either way the window goes on without a picker.
    editor = dynamic_cast<juce::QsPluginEditor*> (active);

    if (editor != nullptr)
    {
        picker = std::make_unique<DwisColourPicker> (editor.getComponent(), true);
        // The picker needs its size before it becomes the content: setContentNonOwned is told to
        // fit the window to it.
        picker->setSize (getSizeForScale (editor->getScaleFactor()).getWidth(),
                         getSizeForScale (editor->getScaleFactor()).getHeight());
        picker->onClose = [this] { closeButtonPressed(); };
        setContentNonOwned (picker.get(), true);
        // Listening to the nested children too lets a press on the picker reach this window's
        // mouseDown and mouseDrag, which move it.
        picker->addMouseListener (this, true);
        setOpaque (false);
    }
    else
    {
        setOpaque (true);
        setBackgroundColour (juce::Colour (noPickerBackground));
        setSize (getSizeForScale (1.0f).getWidth(), getSizeForScale (1.0f).getHeight());
    }

    setConstrainer (&constrainer);
    setWantsKeyboardFocus (true);

    if (! placeOnDesktop)
        return;

    // Placed on the desktop only now, so that the native window is made see-through where the
    // picker's body leaves the corners empty, and always on top from the start (changing that later
    // makes a new native window). The owner places it afterwards.
    setAlwaysOnTop (true);

    // The window draws no title bar. A window manager that frames it with one of its own all the
    // same (twm) would otherwise hang the frame where the window is placed and so show the picker
    // lower by its title bar, away from the spot it is centred on.
    qs::platform::useStaticWindowGravity();
    addToDesktop (getDesktopWindowStyleFlags());

    // The native frame can be asked for only once the window has a peer. If its size is not
    // reported here, the border stays empty and placeOnDisplay works with the bare window bounds.
    if (auto* peer = getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            constrainer.setBorder (*frame);

    setVisible (true);
    toFront (true);

    // The weak pointer is tested again in each callback, because the window may be deleted before
    // the message arrives or during the delay that follows it.
    const SafePointer<DwisColourPickerWindow> self (this);
    juce::MessageManager::callAsync ([self]
    {
        if (self == nullptr)
            return;

        self->grabKeyboardFocus();
        juce::Timer::callAfterDelay (focusLossDelayMs, [self]
        {
            if (self != nullptr)
                self->keepInFront();
        });
    });
}

DwisColourPickerWindow::~DwisColourPickerWindow()
{
    stopTimer();

    // Needed when the window is deleted without having closed. After a normal close the picker is
    // already null and this is skipped.
    if (picker != nullptr)
    {
        picker->removeMouseListener (this);
        picker->clearPickerSwatches();
    }

    // The window does not own its content, so this only detaches the picker; the reset after it
    // does the deleting.
    clearContentComponent();
    picker.reset();
    setConstrainer (nullptr);
    setLookAndFeel (nullptr);
}

juce::Rectangle<int> DwisColourPickerWindow::getSizeForScale (float scale)
{
    // The width comes from the rounded height, not from the scale. Scale 1.5 gives a height of 225
    // and a width of 225 x 5.125 = 1153.125, so 1153.
    const auto height = juce::roundToInt (static_cast<double> (nominalHeight) * static_cast<double> (scale));
    return { juce::roundToInt (height * aspectRatio), height };
}

void DwisColourPickerWindow::placeOnDisplay (juce::Rectangle<int> wanted)
{
    const auto frame = constrainer.getBorder();
    auto outer = frame.addedTo (wanted);

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (outer))
    {
        const auto area = display->userArea;
        // With a work area from 0 to 1920 and an outer width of 769, a wanted x of 1500 becomes
        // 1151. The inner jmax keeps the upper limit from falling below the lower one when the
        // window is larger than the area.
        outer.setPosition (juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - outer.getWidth()), outer.getX()),
                           juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - outer.getHeight()), outer.getY()));
    }

    setBounds (frame.subtractedFrom (outer));
}

void DwisColourPickerWindow::closeAsync()
{
    // The flag is never cleared, so it also covers a window that has finished closing.
    if (closePosted)
        return;

    closePosted = true;
    const SafePointer<DwisColourPickerWindow> self (this);

    juce::MessageManager::callAsync ([self]
    {
        if (self == nullptr)
            return;

        // onClosed may delete the window: it runs from this posted call, after every function of the
        // window has returned, and from a copy, never from the window's own member.
        if (const auto closedCallback = self->finishClosing())
            closedCallback();
    });
}

std::function<void()> DwisColourPickerWindow::finishClosing()
{
    if (closed)
        return {};

    // Set before the picker goes, so that a repaint before the owner deletes the window does not
    // take the null picker for a missing editor and fill black.
    closed = true;
    stopTimer();

    if (picker != nullptr)
    {
        picker->removeMouseListener (this);
        picker->clearPickerSwatches();
        clearContentComponent();
        picker.reset();
    }

    return onClosed;
}

void DwisColourPickerWindow::keepInFront()
{
    setAlwaysOnTop (true);
    // Passing false raises the window without asking for the keyboard focus.
    toFront (false);
}

void DwisColourPickerWindow::mouseDown (const juce::MouseEvent& e)
{
    // The event may come from the picker or one of its children, so its position is converted
    // first: a press at (10, 10) in a child lying at (200, 50) counts as (210, 60).
    dragger.startDraggingComponent (getTopLevelComponent(), e.getEventRelativeTo (getTopLevelComponent()));
}

void DwisColourPickerWindow::mouseDrag (const juce::MouseEvent& e)
{
    dragger.dragComponent (getTopLevelComponent(), e.getEventRelativeTo (getTopLevelComponent()), nullptr);
}

void DwisColourPickerWindow::lookAndFeelChanged()
{
    juce::DocumentWindow::lookAndFeelChanged();
}

void DwisColourPickerWindow::paint (juce::Graphics& g)
{
    if (picker == nullptr && ! closed)
        g.fillAll (juce::Colour (noPickerBackground));
    else
        g.fillAll (juce::Colour (0x00000000u));
}

bool DwisColourPickerWindow::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();

    // Escape with Shift, Ctrl or Alt held is reported as unhandled and can go on to other
    // handlers.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! modifiers.isShiftDown() && ! modifiers.isCtrlDown() && ! modifiers.isAltDown())
    {
        closeAsync();
        return true;
    }

    return false;
}

void DwisColourPickerWindow::focusOfChildComponentChanged (FocusChangeType cause)
{
    juce::DocumentWindow::focusOfChildComponentChanged (cause);

    // Children count as well, so focus moving between the window and its picker is not a loss.
    // Until focus has arrived once, hadFocus keeps the timer from starting, or the window could
    // close while still waiting for it.
    if (hasKeyboardFocus (true))
    {
        hadFocus = true;
        stopTimer();
        keepInFront();
    }
    else if (hadFocus)
    {
        startTimer (focusLossDelayMs);
    }
}

void DwisColourPickerWindow::timerCallback()
{
    // A juce::Timer repeats until stopped; stopping it first makes this a single check per focus
    // loss.
    stopTimer();

    if (hasKeyboardFocus (true) || isActiveWindow())
        keepInFront();
    else
        closeAsync();
}

void DwisColourPickerWindow::closeButtonPressed()
{
    // The picker's close button arrives here from inside its own callback, so the picker must not
    // be deleted before that callback returns; posting the close ensures this.
    closeAsync();
}
