/*
 * Stands in for the mediation SDK by writing down what the service asks of it and raising events
 * only when a test calls one of the Fire functions. Nothing follows by itself: a load request does
 * not make an advertisement ready, and a show neither uses it up nor closes it. Both formats share
 * the owner's mutex and its single call log, so calls across formats keep their true order.
 * Handlers are copied under that mutex and run after it is released, which lets them call straight
 * back into the fake.
 */
#pragma once
// A scripted ad SDK for the ad service's tests: it records every call and handler registration in
// order, answers ready queries as told, and fires events on whichever thread calls Fire*.

#include "game/ads/AdMediationSdk.h"
#include "game/ads/LocalAdNetwork.h" // AdKind

#include <mutex>
#include <string>
#include <vector>

namespace vorn::test {

class FakeAdSdk : public AdMediationSdk {
public:
    /// One format; "rewarded" or "interstitial" prefixes its recorded calls.
    class Format : public RewardedAdApi {
    public:
        // The constructor must do no more than store the reference and the name: the formats are
        // declared before the mutex and the log, which do not exist yet when it runs.
        Format(FakeAdSdk& sdk, const char* name) : sdk_(sdk), name_(name) {}

        void LoadAd(const std::string& unitId) override { sdk_.Record(name_ + ".LoadAd " + unitId, &loads_); }
        // The unit id is ignored; readiness is one flag per format and changes only through
        // SetReady.
        bool IsAdReady(const std::string&) override {
            std::lock_guard lock(sdk_.mutex_);
            return ready_;
        }
        void ShowAd(const std::string& unitId, const std::string& sceneId) override {
            // The counter goes in by address so that Record can raise it under the lock, together
            // with the log entry.
            sdk_.Record(name_ + ".ShowAd " + unitId + " scene='" + sceneId + "'", &shows_);
        }
        void AddAdLoadedHandler(AdEventHandler h) override {
            Add(loaded_, std::move(h), "AddAdLoadedHandler");
        }
        void AddAdLoadFailedHandler(AdEventHandler h) override {
            Add(loadFailed_, std::move(h), "AddAdLoadFailedHandler");
        }
        void AddAdClosedHandler(AdEventHandler h) override {
            Add(closed_, std::move(h), "AddAdClosedHandler");
        }
        void AddAdShowFailedHandler(AdShowFailedHandler h) override {
            Add(showFailed_, std::move(h), "AddAdShowFailedHandler");
        }
        void AddAdRewardGrantedHandler(AdEventHandler h) override {
            Add(reward_, std::move(h), "AddAdRewardGrantedHandler");
        }

        void SetReady(bool ready) {
            std::lock_guard lock(sdk_.mutex_);
            ready_ = ready;
        }
        int Loads() const {
            std::lock_guard lock(sdk_.mutex_);
            return loads_;
        }
        int Shows() const {
            std::lock_guard lock(sdk_.mutex_);
            return shows_;
        }

        // Events, on the calling thread. The handlers run without the fake's lock, as a real SDK's do.
        void FireLoaded() { Fire(loaded_, AdInfo{}); }
        void FireLoadFailed() { Fire(loadFailed_, AdInfo{{"code", "NO_FILL"}}); }
        void FireClosed() { Fire(closed_, AdInfo{}); }
        void FireRewardGranted() { Fire(reward_, AdInfo{}); }
        // Show failures carry two AdInfo values, the advertisement and the error, so they cannot
        // go through Fire and repeat its copy-then-call steps.
        void FireShowFailed() {
            std::vector<AdShowFailedHandler> copy;
            {
                std::lock_guard lock(sdk_.mutex_);
                copy = showFailed_;
            }
            for (const auto& h : copy)
                h("unit", AdInfo{}, AdInfo{{"code", "INTERNAL"}});
        }

    private:
        // The handler and its log entry are added under one lock, so the log shows the true order
        // of registration. Registrations are logged even after KeepCallLog(false).
        template <typename H> void Add(std::vector<H>& list, H h, const char* what) {
            std::lock_guard lock(sdk_.mutex_);
            list.push_back(std::move(h));
            sdk_.calls_.push_back(name_ + "." + what);
        }
        void Fire(const std::vector<AdEventHandler>& list, const AdInfo& info) {
            std::vector<AdEventHandler> copy;
            {
                std::lock_guard lock(sdk_.mutex_);
                // The copy is what allows a handler to call LoadAd or IsAdReady: those lock the
                // same mutex, which is not recursive, so calling handlers while holding it would
                // deadlock.
                copy = list;
            }
            for (const auto& h : copy)
                h("unit", info);
        }

        FakeAdSdk& sdk_;
        const std::string name_;
        bool ready_ = false;
        int loads_ = 0, shows_ = 0;
        std::vector<AdEventHandler> loaded_, loadFailed_, closed_, reward_;
        std::vector<AdShowFailedHandler> showFailed_;
    };

    void Initialize(const std::string& appId) override { Record("Initialize " + appId, &initializes_); }
    void AddInitializationFinishedHandler(AdInitHandler handler) override {
        std::lock_guard lock(mutex_);
        // The handler is only stored. One added after FireInitFinished hears nothing until the
        // next firing.
        initHandlers_.push_back(std::move(handler));
        calls_.push_back("AddInitializationFinishedHandler");
    }
    RewardedAdApi& Rewarded() override { return rewarded; }
    InterstitialAdApi& Interstitial() override { return interstitial; }

    Format& Of(AdKind kind) { return kind == AdKind::Rewarded ? rewarded : interstitial; }

    void FireInitFinished(bool success) {
        std::vector<AdInitHandler> copy;
        {
            std::lock_guard lock(mutex_);
            copy = initHandlers_;
        }
        for (const auto& h : copy)
            h(success);
    }

    /// Every call and registration so far, in order.
    std::vector<std::string> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void ClearCalls() {
        std::lock_guard lock(mutex_);
        // Only the texts go; the load, show and initialise counters keep their values, so tests
        // compare those against a baseline.
        calls_.clear();
    }
    int Initializes() const {
        std::lock_guard lock(mutex_);
        return initializes_;
    }
    /// Stops recording call texts (counts go on): for stress runs.
    void KeepCallLog(bool keep) {
        std::lock_guard lock(mutex_);
        keepLog_ = keep;
    }

    Format rewarded{*this, "rewarded"};
    Format interstitial{*this, "interstitial"};

private:
    void Record(std::string call, int* counter) {
        std::lock_guard lock(mutex_);
        // The counter rises before the log setting is checked, so stress runs keep exact totals
        // without building a long list.
        ++*counter;
        if (keepLog_) calls_.push_back(std::move(call));
    }

    // Guards the state of both formats as well as the members below. It is mutable so that the
    // const readers can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<AdInitHandler> initHandlers_;
    int initializes_ = 0;
    bool keepLog_ = true;
};

} // namespace vorn::test
