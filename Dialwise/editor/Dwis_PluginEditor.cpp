/*
 * Builds the plugin editor window and keeps its size, its parts and the stored NA settings in
 * step. paramChanged() turns a setting into a layout: the visible parts give a layout code, the
 * code gives a base height, and applyLayoutSize() scales that into constrainer limits and window
 * bounds. The resulting resized() places the parts and writes the scale back, unless
 * chooserLayoutFlag marks a size change that belongs to the chooser's slide. An animated slide
 * runs from setChooserVisible() through a timer, the animator and its action messages. Inside the
 * chooser, a draggable bar splits the width, and its position is stored as a proportion.
 */
#include "Dialwise/editor/Dwis_PluginEditor.h"

#include "shared/kit/DwisColourPickerWindow.h"

namespace
{

constexpr int isMouseOverEditorId = 6;
constexpr int editorSizeId = 7;
constexpr int snapshotVisibleId = 8;
constexpr int hintsVisibleId = 10;
constexpr int openAudioPlayerId = 442;
constexpr int chooserOpenedId = 468;

// Indexed by layout code, at scale 1. Code 1 is the bare 423; the open chooser adds 250, the
// snapshot bar 100 and the hint bar 40, so code 8 with all three is 423 + 250 + 100 + 40 = 813.
// layoutCodeFor() does not produce code 0.
constexpr std::array<int, 9> layoutHeights { 0, 423, 673, 773, 713, 523, 563, 463, 813 };

} // namespace

//==============================================================================
int Dwis_PluginEditor::layoutCodeFor (bool chooserOpen, bool snapshotBar, bool hintBar) noexcept
{
    if (chooserOpen)
        return snapshotBar ? (hintBar ? 8 : 3) : (hintBar ? 4 : 2);

    return snapshotBar ? (hintBar ? 6 : 5) : (hintBar ? 7 : 1);
}

int Dwis_PluginEditor::heightOfLayoutCode (int code) noexcept
{
    return juce::isPositiveAndBelow (code, static_cast<int> (layoutHeights.size())) ? layoutHeights[static_cast<size_t> (code)] : 0;
}

Dwis_PluginEditor::Dwis_PluginEditor (Dwis_PluginInstance& p, Dwis_ParamsManager& manager, juce::QsAnimationFrameSource& frames)
    : juce::QsPluginEditor (p),
      processor (p),
      params (manager),
      nodesManager (p.getNodesManager()),
      screenAnimator (frames),
      lookAndFeel (juce::QsLookAndFeel::getMainEditorColourScheme()),
      chooserAnimator (frames)
{
    addEditorParam (false);
    addEditorParam (1.0);
    addEditorParam (10.0);
    addEditorParam (1.0);
    addEditorParam (juce::var());
    setScaleParamId (scaleParam);

    menuBar = std::make_unique<Dwis_MenuBar> (*this);
    snapshotBar.getSnapshots().onSnapshotClicked = [] (int) {};
    chooser = std::make_unique<DwisChooser> (*this);
    // actionListenerCallback() recognises the chooser's messages by this id.
    chooser->setComponentID (chooserId);
    corner = std::make_unique<QSDW_ResizableCorner> (this, getConstrainer());

    registerReaders();
    setLookAndFeel (&lookAndFeel);

    addAndMakeVisible (*menuBar);
    menuBar->setAlwaysOnTop (true);
    addChildComponent (snapshotBar);
    snapshotBar.setAlwaysOnTop (true);
    const auto snapshotsShown = naBool (snapshotVisibleId);
    setEditorParam (nullptr, scaleParam, naFloat (editorSizeId));
    snapshotBar.setSnapshotBarShown (snapshotsShown);
    snapshotBar.setVisible (snapshotsShown);
    addChildComponent (hintBar);
    hintBar.setAlwaysOnTop (true);
    addAndMakeVisible (mainView);
    addChildComponent (*chooser);
    mainView.setAlwaysOnTop (true); // the closed chooser waits behind the main view
    addAndMakeVisible (*corner);
    corner->setAlwaysOnTop (true);

    for (const auto id : { chooserOpenedId, isMouseOverEditorId, snapshotVisibleId, editorSizeId, hintsVisibleId })
        params.addNaListener (this, id, false);

    params.addNaListener (this, openAudioPlayerId, true);
    processor.juce::CommandManager::addListener (this);

    // Listening to nested children too lets mouseEnter() and mouseExit() follow the pointer over
    // the parts that cover the editor.
    for (auto* part : std::initializer_list<juce::Component*> { menuBar.get(), &snapshotBar, &hintBar, corner.get(), chooser.get(), &mainView })
        part->addMouseListener (this, true);

    if (getWidth() < 1 || getHeight() < 1)
        setSize (baseWidth, heightOfLayoutCode (1));

    chooserAnimator.addActionListener (this);
    setResizable (false, false);
}

Dwis_PluginEditor::~Dwis_PluginEditor()
{
    // Goes first, while the chooser and the swatches the picker may serve still exist.
    pickerWindow.reset();
    unregisterReaders();
    // Detached before cancelling, since a cancel message arriving here could start the chooser
    // timer again.
    chooserAnimator.removeActionListener (this);
    chooserAnimator.cancelAllAnimations();

    // The look and feel is a member and dies before the Component base, which must not go on
    // pointing at it.
    if (&getLookAndFeel() == &lookAndFeel)
        setLookAndFeel (nullptr);

    for (const auto id : { chooserOpenedId, isMouseOverEditorId, snapshotVisibleId, editorSizeId, hintsVisibleId, openAudioPlayerId })
        params.removeNaListener (this, id);

    processor.juce::CommandManager::removeListener (this);

    for (auto* part : std::initializer_list<juce::Component*> { menuBar.get(), &snapshotBar, &hintBar, corner.get(), chooser.get(), &mainView })
        part->removeMouseListener (this);

    stopTimer (chooserTimer);
    corner.reset();
}

//==============================================================================
void Dwis_PluginEditor::registerReaders()
{
    // The nodes manager's pipelines, each once (the two loudness entries of a side share one).
    std::vector<Shm_Pipeline*> seen;

    for (int naId = Dwis_NodesManager::firstEntry; naId <= Dwis_NodesManager::lastEntry; ++naId)
    {
        auto* pipeline = nodesManager.getPipeline (naId);

        if (pipeline == nullptr || std::find (seen.begin(), seen.end(), pipeline) != seen.end())
            continue;

        seen.push_back (pipeline);
        auto& updater = pipeline->getUpdater();
        // Each entry keeps the matching pair of calls, so unregisterReaders() undoes exactly what
        // was registered. The closures hold references, so the pipelines have to outlive the
        // editor.
        readers.push_back ({ [&updater] { updater.registerDisplayReader(); }, [&updater] { updater.unregisterDisplayReader(); } });
    }

    const auto addLocal = [this] (auto& pipeline) {
        readers.push_back ({ [&pipeline] { pipeline.engine().registerReaderThread(); },
                             [&pipeline] { pipeline.engine().unregisterReaderThread(); } });
    };

    addLocal (processor.getLufsPipeline (0));
    addLocal (processor.getLufsPipeline (1));
    addLocal (processor.getKmtrPipeline());
    addLocal (processor.getFftPipeline());

    for (const auto kind : { 0x0040, 0x0080, 0x0100 })
        if (auto* correlation = processor.getCorrelationPipeline (static_cast<Dwis_PluginInstance::Mask> (kind)))
            addLocal (*correlation);

    addLocal (processor.getVuPipeline());
    addLocal (processor.getLevelPipeline());
    addLocal (processor.getDorrPipeline());

    for (auto& reader : readers)
        reader.registerThread();
}

void Dwis_PluginEditor::unregisterReaders()
{
    for (auto& reader : readers)
        reader.unregisterThread();

    readers.clear();
}

bool Dwis_PluginEditor::naBool (int id) const
{
    return static_cast<bool> (params.getNaValue (id));
}

float Dwis_PluginEditor::naFloat (int id) const
{
    return static_cast<float> (static_cast<double> (params.getNaValue (id)));
}

//==============================================================================
float Dwis_PluginEditor::chooserTop() const
{
    // The result is in unscaled units, as the chooser's transform applies the scale. Open, the top
    // equals the height of the bare layout, 423, or 523 with the snapshot bar; closed, it is 250
    // less, which puts the chooser behind the main view.
    const auto withSnapshots = naBool (snapshotVisibleId);

    if (naBool (chooserOpenedId))
        return withSnapshots ? 523.0f : 423.0f;

    return withSnapshots ? 273.0f : 173.0f;
}

void Dwis_PluginEditor::applyLayoutSize (bool chooserOpen, bool snapshotBarShown, bool hintBarShown, float scale)
{
    const auto code = layoutCodeFor (chooserOpen, snapshotBarShown, hintBarShown);
    const auto height = heightOfLayoutCode (code);
    const auto range = Dwis_ParamsManager::getNaRange (editorSizeId);
    const auto start = static_cast<float> (range.start);
    const auto end = static_cast<float> (range.end);

    // Ratio and limits depend on the layout, so they are rewritten when the code changes, before
    // the new bounds are set.
    if (code != layoutCode)
    {
        layoutCode = code;
        auto& constrainer = *getConstrainer();
        constrainer.setFixedAspectRatio (juce::jmax (0.0, static_cast<double> (baseWidth) / height));
        const int minWidth = juce::jmax (0, juce::roundToInt (start * baseWidth));
        const int minHeight = juce::jmax (0, juce::roundToInt (start * static_cast<float> (height)));
        constrainer.setSizeLimits (minWidth, minHeight,
                                   juce::jmax (minWidth, juce::roundToInt (end * baseWidth)),
                                   juce::jmax (minHeight, juce::roundToInt (end * static_cast<float> (height))));
    }

    // A scale outside the range leaves the window's size alone, though the limits above are
    // already those of the new layout.
    if (scale < start || scale > juce::jmax (end, start))
        return;

    // Layout code 5 at scale 2, for instance, gives a height of 2 x 523 = 1046.
    const int width = juce::roundToInt (scale * baseWidth);
    const int scaledHeight = juce::roundToInt (scale * static_cast<float> (height));

    if (width != getWidth() || scaledHeight != getHeight())
        setBounds (getX(), getY(), width, scaledHeight);
}

void Dwis_PluginEditor::refreshLayoutSize()
{
    // Takes the scale from the editor parameter rather than from the stored size, so
    // paramChanged() has to copy a new size there first.
    applyLayoutSize (naBool (chooserOpenedId), naBool (snapshotVisibleId), naBool (hintsVisibleId),
                     static_cast<float> (static_cast<double> (getEditorParam (scaleParam))));
}

void Dwis_PluginEditor::slideChooserTo (int durationMs, float alpha)
{
    // chooserTop() reads the stored open state, so that has to be updated before the slide starts.
    // A slide reversed at once may have 0 ms elapsed, which becomes 1.
    const juce::Rectangle<int> target (0, juce::roundToInt (chooserTop()), baseWidth, chooserHeight);
    chooserAnimator.animateComponent (chooser.get(), target, alpha, juce::jmax (1, durationMs), false, 0.0, 0.0, 0.0f, true);
}

// Without animation the chooser is shown or hidden, the window sized and the chooser placed at
// once. With it, opening grows the window and lets chooserTimer start the slide, while closing
// slides first and shrinks the window afterwards in timerCallback(), so the window has the
// chooser's room while it moves.
void Dwis_PluginEditor::setChooserVisible (bool open, bool animate)
{
    const auto snapshots = naBool (snapshotVisibleId);
    const auto hints = naBool (hintsVisibleId);
    const auto scale = naFloat (editorSizeId);

    if (! animate)
    {
        chooser->setVisible (open);
        applyLayoutSize (open, snapshots, hints, scale);
        // resized() places the chooser as well, but a call that leaves the window's size unchanged
        // does not reach it.
        chooser->setTopLeftPosition (0, juce::roundToInt (chooserTop()));
        return;
    }

    const auto sliding = chooserAnimator.isAnimating (chooser.get());
    // Has to be read before the cancellation below, which ends the animation it is measured on.
    const auto elapsed = sliding ? chooserAnimator.getElapsedMs (chooser.get()) : 0;

    if (sliding)
        chooserAnimator.cancelAnimation (chooser.get());

    if (open && ! sliding)
    {
        // The window grows first; the chooser slides down from behind the main view later.
        chooser->setVisible (true);
        // While this is set, resized() neither stores a scale nor touches the chooser. With the
        // open state already stored, the chooser would otherwise jump straight to its open
        // position.
        chooserLayoutFlag = true;
        applyLayoutSize (true, snapshots, hints, scale);
        chooserLayoutFlag = false;
        startTimer (chooserTimer, chooserSlideMs);
        return;
    }

    // A reversed slide takes as long as the cancelled one had run.
    slideChooserTo (sliding ? elapsed : chooserSlideMs, 1.0f);
}

void Dwis_PluginEditor::timerCallback (int timerId)
{
    if (timerId != chooserTimer)
        return;

    stopTimer (chooserTimer);

    // The state is read now, not when the timer was started, so a change in between is followed.
    if (naBool (chooserOpenedId))
    {
        chooser->setVisible (true);
        slideChooserTo (chooserSlideMs, chooser->getAlpha());
        return;
    }

    // Last step of closing: the chooser is hidden before the window gives up the height it took.
    chooser->setVisible (false);
    chooserLayoutFlag = true;
    applyLayoutSize (false, naBool (snapshotVisibleId), naBool (hintsVisibleId), naFloat (editorSizeId));
    chooserLayoutFlag = false;
}

void Dwis_PluginEditor::actionListenerCallback (const juce::String& message)
{
    using Animator = juce::QsVBlankComponentAnimator;
    const auto kind = Animator::getAnimatorMessageKind (message);
    const auto ended = kind == Animator::animEnd || kind == Animator::animCancelled || kind == Animator::animAllCancelled;

    // Cancellation counts as an end too. With the chooser stored as open nothing follows; stored
    // as closed, the timer leads to the hiding and shrinking in timerCallback().
    if (ended && message.endsWith (chooserId) && ! naBool (chooserOpenedId))
        startTimer (chooserTimer, chooserSlideMs);
}

//==============================================================================
void Dwis_PluginEditor::openColourPicker (DwisColourPicker::ColourSwatchButton* swatch, DwisColourPicker::Listener* owner,
                                          juce::uint32 colour)
{
    pickerWindow.reset(); // its picker lets go of the swatches it served

    auto window = std::make_unique<DwisColourPickerWindow> (processor, placePickerOnDesktop);
    auto* picker = window->getPicker();

    // The old picker is already gone at this point, and the new window is destroyed on return.
    if (picker == nullptr)
        return;

    picker->clearPickerSwatches();
    picker->setPickerColour (colour, false);

    if (swatch != nullptr && owner != nullptr)
        picker->registerSwatch (*swatch, *owner);

    const auto size = DwisColourPickerWindow::getSizeForScale (naFloat (editorSizeId));

    if (placePickerOnDesktop)
        window->placeOnDisplay (size.withCentre (getScreenBounds().getCentre()));
    else
        window->setBounds (size.withCentre (getBounds().getCentre()));
    window->setVisible (placePickerOnDesktop);
    window->toFront (placePickerOnDesktop);

    // Runs from the window's guarded posted close, once the window's own functions have returned.
    window->onClosed = [editor = juce::Component::SafePointer<Dwis_PluginEditor> (this),
                        closing = juce::Component::SafePointer<juce::Component> (window.get())]
    {
        if (editor != nullptr && closing != nullptr && editor->pickerWindow.get() == closing.getComponent())
            editor->pickerWindow.reset();
    };

    // Until here the local pointer owned the window; from now on the member does, and onClosed can
    // match it.
    pickerWindow = std::move (window);
}

void Dwis_PluginEditor::showPickerWindow (std::unique_ptr<juce::Component> window)
{
    // Takes ownership; a window already held is destroyed, and a null argument simply closes it.
    pickerWindow = std::move (window);
}

void Dwis_PluginEditor::closePickerWindowAsync()
{
    // Both the editor and the window may be gone, or the window replaced, when the call runs.
    juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<Dwis_PluginEditor> (this),
                                      window = juce::Component::SafePointer<juce::Component> (pickerWindow.get())] {
        if (editor != nullptr && window != nullptr && editor->pickerWindow.get() == window.getComponent())
            editor->pickerWindow.reset();
    });
}

//==============================================================================
void Dwis_PluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void Dwis_PluginEditor::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const auto s = static_cast<float> (w) / static_cast<float> (baseWidth);
    const auto snapshots = naBool (snapshotVisibleId);
    const auto scaled = [s] (int units) { return juce::roundToInt (s * static_cast<float> (units)); };

    if (! chooserLayoutFlag)
    {
        // A resize that did not come from applyLayoutSize() arrives here as well, so the scale is
        // taken from the real width: s = 1.25 writes 1.25, 12.5 and 1.25, then 1.25 as the stored
        // size.
        setEditorParam (nullptr, scaleParam, s);
        setEditorParam (nullptr, scaleTimesTenParam, 10.0f * s);
        setEditorParam (nullptr, scaleCopyParam, s);
        params.setNaParam (this, editorSizeId, static_cast<double> (s));
    }

    const int d = scaled (cornerSize);
    corner->setBounds (w - d, h - d, d, d);
    menuBar->setBounds (0, 0, w, scaled (menuBarHeight));
    snapshotBar.setBounds (0, menuBar->getBottom(), w, scaled (snapshotBarHeight));

    if (! chooserLayoutFlag)
    {
        mainView.setBounds (0, snapshots ? snapshotBar.getBottom() : menuBar->getBottom(), w, scaled (mainViewHeight));
        // The bounds stay in base units and the transform scales position and size together: at s
        // = 2 a top of 423 appears at 846.
        chooser->setBounds (0, juce::roundToInt (chooserTop()), baseWidth, chooserHeight);
        chooser->setTransform (juce::AffineTransform::scale (s));
    }

    const int e = scaled (hintBarHeight);
    hintBar.setBounds (0, h - e, w, e);
}

void Dwis_PluginEditor::mouseEnter (const juce::MouseEvent&)
{
    // Entering another part while still inside the editor writes nothing; the flag turns many
    // component events into one change of the setting.
    if (mouseOver)
        return;

    mouseOver = true;
    params.setNaParam (nullptr, isMouseOverEditorId, true);
}

void Dwis_PluginEditor::mouseExit (const juce::MouseEvent& e)
{
    if (! mouseOver)
        return;

    // Leaving one part for another (the main view for the corner) is no exit from the editor: the
    // corner would hide just as the pointer reaches it. By now the source names the new component.
    if (auto* under = e.source.getComponentUnderMouse(); under != nullptr && (under == this || isParentOf (under)))
        return;

    mouseOver = false;
    params.setNaParam (nullptr, isMouseOverEditorId, false);
}

void Dwis_PluginEditor::paramChanged (int id, juce::var value)
{
    switch (id)
    {
        case isMouseOverEditorId:
            corner->setVisible (static_cast<bool> (value));
            break;

        case editorSizeId:
            setEditorParam (nullptr, scaleParam, static_cast<float> (static_cast<double> (value)));
            setResizable (false, false);
            refreshLayoutSize();
            break;

        case snapshotVisibleId:
            // refreshLayoutSize() reads the stored flags rather than value, so the manager has to
            // hold the new value before it calls here.
            refreshLayoutSize();
            snapshotBar.setVisible (static_cast<bool> (value));
            snapshotBar.setSnapshotBarShown (static_cast<bool> (value));
            break;

        case hintsVisibleId:
            refreshLayoutSize();
            hintBar.setVisible (static_cast<bool> (value));
            break;

        case openAudioPlayerId:
            mainView.setVisible (! static_cast<bool> (value));
            break;

        case chooserOpenedId:
            setChooserVisible (static_cast<bool> (value), false);
            break;

        default:
            break;
    }
}

bool Dwis_PluginEditor::handleCommand (juce::QsCommand& command)
{
    return command.getId() == juce::Identifier ("Set version to initial");
}

//==============================================================================
Dwis_PluginEditor::DwisChooser::DwisChooser (Dwis_PluginEditor& editor)
    : params (editor.getParamsManager()),
      nodesListContext { editor.getProcessor().getNodesManager(), editor.getParamsManager(),
                         [&editor] (DwisColourPicker::ColourSwatchButton& chip, DwisColourPicker::Listener& listener, std::uint32_t colour)
                         { editor.openColourPicker (&chip, &listener, colour); } }
{
    // In a StretchableLayoutManager negative sizes are proportions and positive ones pixels. A
    // stored position of 0.4 makes the outer items prefer 40% and 60%, each held between 25% and
    // 75%, while the bar keeps its barWidth pixels.
    const auto p = static_cast<double> (params.getNaValue (barPositionId));
    layout.setItemLayout (0, -0.25, -0.75, -p);
    layout.setItemLayout (1, barWidth, barWidth, barWidth);
    layout.setItemLayout (2, -0.25, -0.75, -(1.0 - p));

    resizerBar.setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    resizerBar.setRepaintsOnMouseActivity (true);

    for (auto* c : components)
        addAndMakeVisible (c);

    params.addNaListener (this, barPositionId, false);
}

Dwis_PluginEditor::DwisChooser::~DwisChooser()
{
    params.removeNaListener (this, barPositionId);
}

void Dwis_PluginEditor::DwisChooser::resized()
{
    // An empty chooser has no usable positions, and laying it out would store a meaningless
    // proportion.
    if (getWidth() < 1 || getHeight() < 1)
        return;

    const auto layOut = [this] {
        // Items are matched by index with the setItemLayout() calls, so the order of the
        // components array decides which part is treated as the bar.
        layout.layOutComponents (components.data(), static_cast<int> (components.size()), 0, 0, getWidth(), getHeight(), false, true);
    };

    layOut();

    if (! placedFromSetting)
    {
        // The preferred proportions share the bar's 8 pixels out between both sides; the first
        // layout puts the bar exactly where the stored proportion says, so it does not creep at
        // every opening.
        placedFromSetting = true;
        layout.setItemPosition (1, barPositionFor (static_cast<float> (static_cast<double> (params.getNaValue (barPositionId)))));
        layOut();
    }

    // Item 0 starts at x = 0, so its size is the bar's position. What gets stored is the place the
    // layout really gave, with its limits applied.
    const auto proportion = static_cast<float> (layout.getItemCurrentAbsoluteSize (0)) / static_cast<float> (baseWidth);
    params.setNaParam (this, barPositionId, static_cast<double> (proportion));
    recordedBarPosition = barPositionFor (proportion);
}

int Dwis_PluginEditor::DwisChooser::barPositionFor (float proportion) noexcept
{
    return juce::roundToInt (juce::jlimit (minProportion, maxProportion, proportion) * static_cast<float> (baseWidth));
}

void Dwis_PluginEditor::DwisChooser::paramChanged (int id, juce::var value)
{
    if (id != barPositionId)
        return;

    const auto position = barPositionFor (static_cast<float> (static_cast<double> (value)));

    // Compares whole pixels, so a proportion that rounds to the recorded position causes no new
    // layout. For a base width of 800, say, 0.4 and 0.4004 both give 320.
    if (position == recordedBarPosition)
        return;

    recordedBarPosition = position;

    // With no size yet nothing needs laying out: the first resized() with a real size reads the
    // stored value itself.
    if (! getLocalBounds().isEmpty())
    {
        layout.setItemPosition (1, position);
        resized();
    }
}
