/*
 * Draws the local ad network's current showing and the latest phone toast as plain widgets, and
 * turns a release on the close button into Close() on the network. BeginFrame drives it: it
 * delivers due network events, compares a snapshot of the showing with the overlay built last,
 * then picks up a waiting toast. An overlay that is lost or of the wrong kind is rebuilt from the
 * snapshot. Show() may run on another thread, so it just fills pendingToast_ under its mutex and
 * leaves the widgets to the frame.
 */
#include "game/ads/AdPlaceholder.h"

#include "engine/scene/Scene.h"
#include "engine/ui/Ui.h"

#include <cmath>
#include <string>
#include <utility>

namespace vorn {
namespace {

constexpr Color kBackdrop{0.06f, 0.07f, 0.10f, 0.97f};
constexpr Color kCard{0.17f, 0.19f, 0.25f, 1.0f};
constexpr Color kButton{0.88f, 0.88f, 0.92f, 1.0f};
constexpr Color kToastBack{0.08f, 0.08f, 0.08f, 0.85f};
constexpr Color kLight{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kDim{0.70f, 0.73f, 0.80f, 1.0f};
constexpr Color kDark{0.05f, 0.05f, 0.07f, 1.0f};

/// The close button: a press released on the button closes the advertisement.
class AdCloseButton : public Behaviour {
public:
    std::weak_ptr<LocalAdNetwork> network;

    void OnPointerDown(const PointerEventData&) override {}
    void OnPointerUp(const PointerEventData& event) override {
        const auto* rect = GetComponent<RectTransform>();
        if (!rect || !rect->screenRect().Contains(event.position)) return; // slid off: no click
        // Close() changes the network's state and queues the closed event; the overlay, this
        // button included, is taken down by a later SyncAdvertisement and not inside its own
        // callback.
        if (auto alive = network.lock()) alive->Close();
    }
};

GameObject& Child(GameObject& parent, const char* name, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                  Vector2 position, Vector2 size) {
    GameObject& object = parent.world().CreateGameObject(name, &parent.transform());
    object.hideInHierarchy = true;
    auto& rect = object.AddComponent<RectTransform>();
    rect.anchorMin = anchorMin;
    rect.anchorMax = anchorMax;
    rect.pivot = pivot;
    rect.anchoredPosition = position;
    rect.sizeDelta = size;
    return object;
}

GameObject& Stretched(GameObject& parent, const char* name) {
    return Child(parent, name, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
}

Image& AddImage(GameObject& object, Color color, bool catchesPresses) {
    auto& image = object.AddComponent<Image>();
    image.color = color;
    image.raycastTarget = catchesPresses;
    return image;
}

Text& AddText(GameObject& object, const std::string& text, int size, Color color) {
    auto& label = object.AddComponent<Text>();
    label.text = text;
    label.fontSize = size;
    label.color = color;
    label.alignment = TextAnchor::MiddleCenter;
    return label;
}

GameObject& RootCanvas(World& world, const char* name, int sortOrder) {
    GameObject& root = world.CreateGameObject(name);
    root.hideInHierarchy = true;
    auto& canvas = root.AddComponent<Canvas>();
    canvas.referenceResolution = {1280.0f, 720.0f};
    canvas.matchWidthOrHeight = 0.5f; // reads alike on 16:9 and on tall phones
    canvas.sortOrder = sortOrder;
    return root;
}

/// Whole seconds shown for `secondsLeft`: 1.2 s left reads as 2.
int WholeSeconds(double secondsLeft) {
    // Rounding up keeps 0 for a countdown that has really ended: 0.1 s left still reads 1, so
    // "Reward earned" cannot appear early.
    return secondsLeft > 0 ? static_cast<int>(std::ceil(secondsLeft)) : 0;
}

std::string CountdownText(const LocalAdShowing& showing, int seconds) {
    if (showing.kind == AdKind::Rewarded)
        return seconds > 0 ? "Reward in " + std::to_string(seconds) + " s" : "Reward earned";
    return seconds > 0 ? "Ends in " + std::to_string(seconds) + " s" : "";
}

} // namespace

AdPlaceholder::AdPlaceholder(Engine& engine, std::weak_ptr<LocalAdNetwork> network)
    : engine_(engine), network_(std::move(network)) {
    // With a window the player closes the advertisement; headless the network does, by time.
    if (auto alive = network_.lock()) alive->SetCloseAtEnd(engine_.settings().headless);
    // Registered last, because a toast may arrive from another thread as soon as the sink is
    // known.
    PhoneToast::AddSink(this);
}

AdPlaceholder::~AdPlaceholder() {
    PhoneToast::RemoveSink(this); // waits for a toast being handed over on another thread
    // Without a placeholder there is no button to press, so closing by time is switched back on.
    if (auto alive = network_.lock()) alive->SetCloseAtEnd(true);
}

void AdPlaceholder::Show(const ToastMessage& toast) {
    std::lock_guard lock(pendingMutex_);
    // One slot, not a queue: of two toasts arriving before a frame, the later one is shown.
    pendingToast_ = toast;
}

void AdPlaceholder::BeginFrame(Engine&) {
    // The locked pointer keeps the network alive for the whole frame step. Pumping comes before
    // the snapshot, so a showing that ends in Pump() leaves the screen in this same frame.
    auto network = network_.lock();
    if (network) network->Pump(); // events due, where the network has no thread of its own
    SyncAdvertisement(network.get());
    SyncToast();
}

void AdPlaceholder::LevelUnloading(Engine&) {
    // The level's objects go, ours among them; the next frame builds them again if still needed.
    overlay_.Reset();
    closeButton_.Reset();
    countdown_.Reset();
    // The toast's text is not kept here, so unlike the advertisement it does not come back after
    // the load.
    toast_.Reset();
    toastUntil_ = 0;
}

void AdPlaceholder::SyncAdvertisement(LocalAdNetwork* network) {
    const LocalAdShowing showing = network ? network->Showing() : LocalAdShowing{};
    if (!showing.active) {
        DestroyOverlay();
        return;
    }
    // Title and note depend on the kind alone, so a following advertisement of the same kind can
    // keep the widgets; just its countdown text and button change.
    if (overlay_ && shownKind_ != showing.kind) DestroyOverlay(); // a new advertisement of another kind
    // Any of the three may have vanished with its object. What remains is removed first, so that
    // two overlays do not stand side by side.
    if (!overlay_ || !closeButton_ || !countdown_) {
        DestroyOverlay();
        BuildOverlay(showing);
    }
    const int seconds = WholeSeconds(showing.secondsLeft);
    if (seconds != shownSeconds_) {
        countdown_->text = CountdownText(showing, seconds);
        shownSeconds_ = seconds;
    }
    if (closeButton_->activeSelf() != showing.closeable) closeButton_->SetActive(showing.closeable);
}

void AdPlaceholder::BuildOverlay(const LocalAdShowing& showing) {
    const bool rewarded = showing.kind == AdKind::Rewarded;
    GameObject& root = RootCanvas(engine_.world(), "Advertisement", kSortOrder);

    AddImage(Stretched(root, "Backdrop"), kBackdrop, /*catchesPresses*/ true);
    GameObject& card = Child(root, "Card", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {760, 380});
    AddImage(card, kCard, true);
    AddText(Child(card, "Title", {0, 1}, {1, 1}, {0.5f, 1}, {0, -40}, {-40, 80}),
            rewarded ? "Rewarded advertisement" : "Advertisement", 48, kLight);
    AddText(Child(card, "Note", {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 10}, {-40, 40}),
            rewarded ? "Watch to the end to earn the reward" : "A placeholder from the local ad network", 22,
            kDim);
    Text& countdown =
        AddText(Child(card, "Countdown", {0, 0}, {1, 0}, {0.5f, 0}, {0, 50}, {-40, 60}), "", 34, kLight);

    GameObject& button = Child(root, "Close", {1, 1}, {1, 1}, {1, 1}, {-24, -24}, {150, 60});
    AddImage(button, kButton, true);
    button.AddComponent<AdCloseButton>().network = network_;
    Text& label = AddText(Stretched(button, "Label"), "Close", 28, kDark);
    // Leaves presses to the button's own image instead of the text lying over it.
    label.raycastTarget = false;
    button.SetActive(showing.closeable);

    overlay_ = &root;
    closeButton_ = &button;
    countdown_ = &countdown;
    shownKind_ = showing.kind;
    // WholeSeconds never returns -1, so the next comparison in SyncAdvertisement is sure to write
    // the first text.
    shownSeconds_ = -1;
}

void AdPlaceholder::DestroyOverlay() {
    if (GameObject* root = overlay_.get()) engine_.world().DestroyImmediate(*root);
    overlay_.Reset();
    closeButton_.Reset();
    countdown_.Reset();
    shownSeconds_ = -1;
}

void AdPlaceholder::SyncToast() {
    std::optional<ToastMessage> incoming;
    {
        std::lock_guard lock(pendingMutex_);
        // Swapping with an empty optional takes the toast and clears the slot in one step. The
        // lock ends before widgets are built, so Show() on another thread hardly waits.
        incoming.swap(pendingToast_);
    }
    const double now = engine_.time().unscaledTime;
    if (incoming) {
        DestroyToast();
        GameObject& root = RootCanvas(engine_.world(), "Toast", kSortOrder + 1);
        GameObject& back = Child(root, "Back", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 90}, {620, 64});
        AddImage(back, kToastBack, /*catchesPresses*/ false);
        AddText(Stretched(back, "Message"), incoming->text, 28, kLight);
        toast_ = &root;
        toastUntil_ = now + incoming->seconds;
        // The expiry test waits for the next frame, so even a toast of 0 s is shown for one.
        return;
    }
    if (toast_ && now >= toastUntil_) DestroyToast();
}

void AdPlaceholder::DestroyToast() {
    if (GameObject* root = toast_.get()) engine_.world().DestroyImmediate(*root);
    toast_.Reset();
}

} // namespace vorn
