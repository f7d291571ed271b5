/*
 * Runs the main thread one pass at a time. A pass chooses the rates, then either draws the game's
 * list directly (30 fps or less) or records it into one of two slots and shows a recorded frame
 * blended for the current display time; a shown frame ends in the statistics. Times are
 * milliseconds since construction. P_ follows the game's frame period, D_ the display's, and K_ is
 * the smoothed display clock. Each list taken is answered with one GfxDone, so that the game can
 * go on.
 */
#include "port/main/frame_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

extern "C" {
volatile uint32_t zp2_main_beats = 0;
volatile uint32_t zp2_frame_retraces = 2;
volatile uint32_t zp2_hud_edges_on = 0;
}

namespace {

constexpr double kRetraceMs = 50.0 / 3.0;  // one 60 Hz retrace
FrameLoop* sCurrent = nullptr;             // the loop whose after-run operation the renderer calls

// A period of 40 ms is 2.4 retraces and gives 2. The lower bound also protects the division 60 / m
// in Pass.
int Retraces(double period) {
    long n = std::lround(period / kRetraceMs);  // halves away from zero
    return int(std::clamp(n, 1L, 4L));
}

}  // namespace

FrameLoop::FrameLoop(FrameLoopHost& host, int testMode, int smoothRate, FILE* frameLog)
    : host_(host), testMode_(testMode), smoothRate_(smoothRate), log_(frameLog) {
    t0_ = host_.NowMs();
    lastRace_ = host_.RaceFrameCounter();
    if (log_) std::fprintf(log_, "# t0 %.3f\n", t0_);
    sCurrent = this;
}

FrameLoop::~FrameLoop() {
    if (sCurrent == this) sCurrent = nullptr;
}

void FrameLoop::AfterRun() {
    if (sCurrent) sCurrent->ReportDone();
}

// Reached from the renderer's hook and again straight after the run; the flag turns the second
// call into nothing.
void FrameLoop::ReportDone() {
    if (gfxDoneSent_) return;
    gfxDoneSent_ = true;
    host_.FlareDepthUpdate(0);
    host_.GfxDone();
}

// A negative number marks a slot as empty; its other fields are then stale and must not be used.
void FrameLoop::EmptySlots() {
    slots_[0].number = -1;
    slots_[1].number = -1;
}

bool FrameLoop::Pass() {
    if (!host_.IsRunning()) return false;
    zp2_main_beats = zp2_main_beats + 1;
    host_.HandleEvents();

    if (firstPass_) {
        firstPass_ = false;
        if (testMode_ && smoothRate_ > 30) {
            char line[80];
            std::snprintf(line, sizeof line, "[zp2] test with smooth frame pacing at %d\n", smoothRate_);
            host_.Log(line);
        }
    }
    const int r = host_.RefreshRate();
    int rate, limiter;
    if (testMode_ == 0) {
        rate = limiter = host_.FrameRate(r);
        hudEdgesOn_ = host_.HudEdges();
    } else {
        rate = smoothRate_ > 0 ? smoothRate_ : 0;
        limiter = rate > 30 ? rate : 30;
        hudEdgesOn_ = false;
    }
    zp2_hud_edges_on = hudEdgesOn_;
    zp2_frame_retraces = 2;
    host_.PictureApply(testMode_ != 0);

    int m = Retraces(P_);
    // Pacing at m retraces holds the measured period up, so it would hardly shrink by itself.
    // After ten early frames in a row it is shortened by one retrace: from 3 to 2, P_ becomes 33.3
    // ms and the plain target rises from 20 to 30 fps.
    if (m >= 2 && early_ >= 10) {
        early_ = 0;
        P_ = (m - 1) * kRetraceMs;
        m -= 1;
    }

    int target;
    if (rate <= 30) {
        target = 60 / m;
    } else {
        target = limiter;
        // A limit within 1 of the display rate is lifted above it, by 3 percent but at least 2: 60
        // Hz gives 62, 144 Hz gives 148.
        if (r >= 31 && std::abs(limiter - r) <= 1) {
            int k = 3 * r / 100;
            target = r + (k >= 3 ? k : 2);
        }
    }
    if (testMode_ == 1) target = 1000;
    if (target != appliedTarget_) {
        host_.SetTargetFps(target);
        char line[96];
        std::snprintf(line, sizeof line, "[zp2] frame pacing: %d fps (display %d Hz)\n", target, r);
        host_.Log(line);
        appliedTarget_ = target;
    }

    double passTime = Now();
    bool drawn = false;
    bool shown = rate <= 30 ? PlainPath(passTime, drawn) : InterpolatedPath(passTime, drawn);
    if (shown) PassEnd(passTime, drawn);
    return true;
}

bool FrameLoop::PlainPath(double passTime, bool& drawn) {
    EmptySlots();
    const void* list = host_.TakeGfx(16);
    if (!list) {
        // Every fourth empty pass in a row still runs the GUI, so the window stays alive while the
        // game sends nothing.
        if (++idle_ == 4) {
            idle_ = 0;
            host_.RunGuiOnly();
        }
        return false;
    }
    double dt = passTime - lastTaken_;
    double takeTime = Now();
    // Moves a tenth of the way to the new interval: 43.3 ms takes P_ from 33.3 to 34.3. Gaps of
    // 200 ms or more are pauses and do not count.
    if (dt < 200) P_ += (dt - P_) * 0.1;
    int mNow = Retraces(P_);
    // With mNow at 2, a list is early when taken less than 12.7 ms after the last draw ended. With
    // mNow at 1 the bound is negative, so nothing counts as early.
    bool early = dt < 200 && takeTime - lastPlainEnd_ < (mNow - 1) * kRetraceMs - 4;
    early_ = early ? early_ + 1 : 0;

    host_.InterpNewFrame(0);
    host_.SetRunMode(0, 0, nullptr);
    drawn = host_.Draw(list, false);
    // Reported even when the window skipped the frame: the game must never wait on it.
    host_.FlareDepthUpdate(1);
    host_.GfxDone();
    lastPlainEnd_ = Now();
    framePos_ = -1;
    lastTaken_ = passTime;
    return true;
}

bool FrameLoop::InterpolatedPath(double passTime, bool& drawn) {
    bool bothEmpty = slots_[0].number < 0 && slots_[1].number < 0;
    // Waits only when there is nothing to show; otherwise the pass goes on at once with the
    // recorded frames.
    const void* list = host_.TakeGfx(bothEmpty ? 16 : 0);
    if (list) {
        double takeTime = Now();
        double dt = passTime - lastTaken_;
        if (dt < 200) P_ += (dt - P_) * 0.1;
        bool late = dt > StaleAfter();
        // The start comes from the frame's retrace stamp, not from the moment it was taken, so a
        // late pass does not shift it.
        double g = host_.RetraceTimeMs(host_.GfxStamp()) - t0_;
        if (bothEmpty || late) {
            K_ = takeTime;  // no blending across the gap
            EmptySlots();
        }
        double d = g - G_;
        if (bothEmpty || late || d > 200 || d < 5) d = P_;
        // Slots alternate, so a new recording replaces the older of the two frames.
        int s = int(frameCounter_ & 1);
        host_.SetRunMode(1, s, nullptr);
        host_.InterpNewFrame(s);

        gfxDoneSent_ = false;
        host_.SetRunMode(1, s, &FrameLoop::AfterRun);
        double recStart = Now();
        host_.FlareSpotsNote();
        host_.RunOnly(list);
        if (log_) std::fprintf(log_, "# rec %.3f %.3f\n", recStart, Now() - recStart);
        host_.SetRunMode(1, s, nullptr);
        ReportDone();  // exactly once per game frame, whether or not the renderer ran the hook

        slots_[s] = {frameCounter_, g, d, list};
        ++frameCounter_;
        G_ = g;
        lastTaken_ = passTime;
    }

    bool empty = slots_[0].number < 0 && slots_[1].number < 0;
    if (empty || passTime - lastTaken_ >= StaleAfter()) {
        ++idle_;
        EmptySlots();
        if (idle_ == 4) {
            idle_ = 0;
            host_.RunGuiOnly();
        }
        return false;
    }

    double x = Now();
    // Predicts one display period ahead and corrects by 5 percent of the error, which evens out
    // jitter: predicted 1000 and measured 1010 give 1000.5. If the result is still more than 50 ms
    // off, the measured time is taken.
    double p = K_ + D_;
    double c = p + (x - p) * 0.05;
    K_ = std::fabs(x - c) > 50 ? x : c;
    // The shown time trails the clock by 0.4 game periods, 13.3 ms at 30 fps.
    double T = K_ - 0.4 * P_;

    auto usable = [&](const Slot& sl) { return sl.number >= 0 && T >= sl.start; };
    int s;
    float t;
    bool u0 = usable(slots_[0]), u1 = usable(slots_[1]);
    if (u0 || u1) {
        // With both slots begun, the newer frame wins. A start of 1000, a duration of 33 and T at
        // 1011 give a fraction of 0.33; past the end it stays at 1.
        s = u0 && u1 ? (slots_[0].number > slots_[1].number ? 0 : 1) : (u0 ? 0 : 1);
        t = std::min(float((T - slots_[s].start) / slots_[s].duration), 1.0f);
    } else {
        // Before every filled slot's start: the older frame, unblended.
        if (slots_[0].number >= 0 && slots_[1].number >= 0) s = slots_[0].number < slots_[1].number ? 0 : 1;
        else s = slots_[0].number >= 0 ? 0 : 1;
        t = 0.0f;
    }
    host_.InterpBlend(s, t);
    host_.SetRunMode(2, s, nullptr);
    double drawStart = Now();
    drawn = host_.Draw(slots_[s].list, true);
    drawTime_ = Now() - drawStart;
    framePos_ = double(slots_[s].number) + t;
    return true;
}

void FrameLoop::PassEnd(double passTime, bool drawn) {
    double x = Now();
    double delta = x - prevPassEnd_;
    // Intervals outside this range are not display periods and would spoil the average.
    if (delta > 0.5 && delta < 50) D_ += (delta - D_) * 0.02;
    if (log_) std::fprintf(log_, "%10.3f %.3f %.3f\n", x, framePos_, drawTime_);
    ++displayed_;
    if (!drawn) ++dropped_;
    uint32_t race = host_.RaceFrameCounter();
    // Unsigned, so a wrapped counter still gives the right step; a counter that was reset gives a
    // huge one, which the next line ignores.
    uint32_t k = race - lastRace_;
    if (k >= 1 && k <= 30) ticks_ += k;
    lastRace_ = race;
    if (passTime - statsStart_ >= 1000) {
        float e = float((passTime - statsStart_) / 1000.0);
        // displayed_ includes the dropped frames, hence the subtraction.
        stats_.shownPerSecond = float(displayed_ - dropped_) / e;
        stats_.droppedPerSecond = float(dropped_) / e;
        stats_.ticksPerSecond = ticks_ >= 1 && ticks_ <= 999 ? float(ticks_) / e : 0;
        stats_.ticksPerShown = stats_.ticksPerSecond != 0 && displayed_ ? float(ticks_) / float(displayed_) : 0;
        statsStart_ = passTime;
        displayed_ = dropped_ = ticks_ = 0;
    }
    idle_ = 0;
    prevPassEnd_ = x;
}
