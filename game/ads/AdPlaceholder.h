#pragma once
// The local ad network's advertisement on screen, and the phone toasts, built from UI widgets in
// the running world.
//
// - MoraAds::Init adds this module to the running engine when the service runs on a LocalAdNetwork.
// - While the network shows an advertisement, an overlay canvas above every other (kSortOrder) holds
//   a full-screen backdrop that swallows every press, a card with the title and the countdown, and
//   a close button once the network allows closing. Pressing and releasing on the button closes the
//   advertisement; a rewarded one closed before its countdown ends earns nothing.
// - With a window the player closes it; headless (EngineSettings::headless) the network closes it
//   by itself when its countdown ends.
// - A toast shown on a phone appears as a text near the bottom of the screen for its duration
//   (unscaled time). Toasts may come from any thread; they are shown from the next frame.
// - The widgets are hidden from the editor and never saved. A level load destroys them with the
//   level; the next frame builds them again while the advertisement is still on screen.
// - Each frame costs a snapshot of the network and a few field writes; texts are rebuilt only when
//   the whole seconds of the countdown change.

#include "engine/core/Ref.h"
#include "engine/scene/Engine.h"
#include "game/ads/LocalAdNetwork.h"
#include "game/ads/PhoneToast.h"

#include <memory>
#include <mutex>
#include <optional>

namespace vorn {

class GameObject;
class Text;

class AdPlaceholder : public EngineModule, public ToastSink {
public:
    /// Sort order of the advertisement's canvas; the toast's is one above.
    static constexpr int kSortOrder = 30000;

    AdPlaceholder(Engine& engine, std::weak_ptr<LocalAdNetwork> network);
    ~AdPlaceholder() override;
    AdPlaceholder(const AdPlaceholder&) = delete;
    AdPlaceholder& operator=(const AdPlaceholder&) = delete;

    /// The overlay's root object while an advertisement is on screen; else nullptr.
    GameObject* Overlay() const { return overlay_.get(); }
    /// The toast's root object while a toast is shown; else nullptr.
    GameObject* ToastObject() const { return toast_.get(); }

    // EngineModule: the widgets follow the network before the pointer events are delivered.
    void BeginFrame(Engine& engine) override;
    void LevelUnloading(Engine& engine) override;

    // ToastSink; any thread.
    void Show(const ToastMessage& toast) override;

private:
    void SyncAdvertisement(LocalAdNetwork* network);
    void BuildOverlay(const LocalAdShowing& showing);
    void SyncToast();
    void DestroyOverlay();
    void DestroyToast();

    Engine& engine_;
    std::weak_ptr<LocalAdNetwork> network_;

    Ref<GameObject> overlay_;
    Ref<GameObject> closeButton_;
    Ref<Text> countdown_;
    AdKind shownKind_ = AdKind::Interstitial;
    int shownSeconds_ = -1; ///< the whole seconds the countdown text shows; -1 = rebuild it

    Ref<GameObject> toast_;
    double toastUntil_ = 0; ///< unscaled seconds

    std::mutex pendingMutex_;
    std::optional<ToastMessage> pendingToast_; ///< from any thread, picked up by the next frame
};

} // namespace vorn
