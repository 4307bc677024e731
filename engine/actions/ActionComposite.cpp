/*
 * Runs actions built from other actions by handing each child a time measured from that child's
 * own start, so time left over when one ends is not lost. startWithTarget() resets the progress,
 * advanceTo() snaps a time within kTimeEpsilon of the end to the full duration, and run() advances
 * the children and stops those that finish. A child may stop the composite it runs in, so run()
 * checks stopped_ after advancing a child and leaves at once if it is set.
 */
#include "engine/actions/ActionComposite.h"

#include <algorithm>

namespace perch {
namespace {

double sumDurations(const std::vector<FiniteActionPtr>& steps) {
    double d = 0;
    for (const auto& s : steps) {
        d += s->getDuration();
    }
    return d;
}

double maxDuration(const std::vector<FiniteActionPtr>& steps) {
    double d = 0;
    for (const auto& s : steps) {
        d = std::max(d, s->getDuration());
    }
    return d;
}

// Runs before any duration is read, so the loops in Sequence and Spawn can dereference their steps
// without a null check.
std::vector<FiniteActionPtr> withoutNulls(std::vector<FiniteActionPtr> steps) {
    std::erase(steps, nullptr);
    return steps;
}

// Copies each child too, because a child holds its own target and elapsed time and two running
// composites cannot share one.
std::vector<FiniteActionPtr> cloneAll(const std::vector<FiniteActionPtr>& steps) {
    std::vector<FiniteActionPtr> out;
    out.reserve(steps.size());
    for (const auto& s : steps) {
        out.push_back(s->cloneFinite());
    }
    return out;
}

}  // namespace

// --- Sequence --------------------------------------------------------------------------------

Sequence::Sequence(std::vector<FiniteActionPtr> steps)
    : FiniteTimeAction(0), steps_(withoutNulls(std::move(steps))) {
    duration_ = sumDurations(steps_);
    double start = 0;
    for (const auto& s : steps_) {
        starts_.push_back(start);
        start += s->getDuration();
    }
}

void Sequence::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    current_ = 0;
    currentStarted_ = false;
    stopped_ = false;
}

void Sequence::advanceTo(double time) {
    if (done_ || stopped_) {
        return;
    }
    elapsed_ = time + kTimeEpsilon >= duration_ ? duration_ : time;
    run(elapsed_);
    // An empty sequence is done on its first advance. One that was stopped from inside a step is
    // not marked done.
    if (!stopped_ && current_ >= steps_.size()) {
        done_ = true;
    }
}

// With steps of 0.5, 0 and 0.3 s the starts are 0, 0.5 and 0.5. A single advance to 0.6 finishes
// the first step, runs the second and gives the third 0.1 s, a third of its length.
void Sequence::run(double time) {
    Node* target = target_;
    while (current_ < steps_.size()) {
        // Held here: a step may stop this sequence, and with it release the step.
        FiniteActionPtr step = steps_[current_];
        // A step is started only when its turn comes, so a MoveTo reads the position that the
        // steps before it left behind.
        if (!currentStarted_) {
            currentStarted_ = true;
            step->startWithTarget(target);
        }
        const bool last = current_ + 1 == steps_.size();
        // At the end the last step gets its own duration, because time minus a summed start can
        // round to slightly less.
        step->advanceTo(last && time >= duration_ ? step->getDuration() : time - starts_[current_]);
        if (stopped_ || !step->isDone()) {
            return;
        }
        step->stop();
        ++current_;
        currentStarted_ = false;
    }
}

void Sequence::stop() {
    // Only the step in progress needs stopping: finished ones were stopped in run(), and later
    // ones have not been started.
    if (!stopped_ && currentStarted_ && current_ < steps_.size()) {
        steps_[current_]->stop();
    }
    stopped_ = true;
    FiniteTimeAction::stop();
}

ActionPtr Sequence::clone() const { return create(cloneAll(steps_)); }

// --- Spawn -----------------------------------------------------------------------------------

Spawn::Spawn(std::vector<FiniteActionPtr> steps)
    : FiniteTimeAction(0), steps_(withoutNulls(std::move(steps))) {
    duration_ = maxDuration(steps_);
}

void Spawn::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    stopped_ = false;
    for (auto& s : steps_) {
        s->startWithTarget(target);
    }
}

void Spawn::advanceTo(double time) {
    if (done_ || stopped_) {
        return;
    }
    elapsed_ = time + kTimeEpsilon >= duration_ ? duration_ : time;
    run(elapsed_);
    if (!stopped_ && elapsed_ >= duration_) {
        done_ = true;
    }
}

// With children of 0.2 and 0.5 s, time 0.3 finishes and stops the first, while the second stands
// at 0.6 of its way.
void Spawn::run(double time) {
    // The copied list keeps the children alive while the loop runs, even if one of them causes
    // this group to be released.
    auto steps = steps_;
    for (auto& s : steps) {
        if (s->isDone()) {
            continue;
        }
        s->advanceTo(time >= duration_ ? s->getDuration() : time);
        if (stopped_) {
            return;
        }
        if (s->isDone()) {
            s->stop();
        }
    }
}

void Spawn::stop() {
    if (!stopped_) {
        for (auto& s : steps_) {
            // run() stops children as they finish, so this is for those cut short.
            if (!s->isDone()) {
                s->stop();
            }
        }
    }
    stopped_ = true;
    FiniteTimeAction::stop();
}

ActionPtr Spawn::clone() const { return create(cloneAll(steps_)); }

// --- Repeat ----------------------------------------------------------------------------------

Repeat::Repeat(FiniteActionPtr inner, int times)
    : FiniteTimeAction(0), inner_(std::move(inner)), times_(std::max(0, times)) {
    duration_ = inner_ ? inner_->getDuration() * times_ : 0;
    // With no inner action the count drops to 0, which keeps the other methods from dereferencing
    // the null pointer.
    if (!inner_) {
        times_ = 0;
    }
}

void Repeat::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    iterationsDone_ = 0;
    stopped_ = false;
    if (times_ > 0) {
        inner_->startWithTarget(target);
    }
}

void Repeat::advanceTo(double time) {
    if (done_ || stopped_) {
        return;
    }
    elapsed_ = time + kTimeEpsilon >= duration_ ? duration_ : time;
    run(elapsed_);
    if (!stopped_ && iterationsDone_ >= times_) {
        done_ = true;
    }
}

// For an inner action of 0.5 s run 3 times, time 1.2 completes two passes and leaves 1.2 - 0.5 * 2
// = 0.2 s for the third. A zero-length inner action runs all its passes in one call.
void Repeat::run(double time) {
    Node* target = target_;
    const double d = inner_ ? inner_->getDuration() : 0;
    while (iterationsDone_ < times_) {
        const bool last = iterationsDone_ + 1 == times_;
        inner_->advanceTo(last && time >= duration_ ? d : time - d * iterationsDone_);
        if (stopped_ || !inner_->isDone()) {
            return;
        }
        inner_->stop();
        ++iterationsDone_;
        // No restart after the final pass, so stop() can take iterationsDone_ < times_ to mean
        // that the inner action is still running.
        if (iterationsDone_ < times_) {
            inner_->startWithTarget(target);
        }
    }
}

void Repeat::stop() {
    if (!stopped_ && iterationsDone_ < times_) {
        inner_->stop();
    }
    stopped_ = true;
    FiniteTimeAction::stop();
}

// --- RepeatForever ---------------------------------------------------------------------------

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    iterationStart_ = 0;
    stopped_ = false;
    if (inner_) {
        inner_->startWithTarget(target);
    }
}

void RepeatForever::step(float dt) {
    if (!inner_ || stopped_) {
        return;
    }
    Node* target = target_;
    elapsed_ += dt;
    const double d = inner_->getDuration();
    // A zero-length inner action runs once per frame instead of spinning.
    for (int guard = 0; guard < 64; ++guard) {
        // With an inner length of 0.1 s and a frame of 0.25 s, the passes receive 0.25, 0.15 and
        // 0.05 s, and the third stays half done. If 64 passes do not use up the frame,
        // iterationStart_ lags behind and the next frame catches up.
        inner_->advanceTo(elapsed_ - iterationStart_);
        if (stopped_ || !inner_->isDone()) {
            return;
        }
        inner_->stop();
        iterationStart_ += d;
        inner_->startWithTarget(target);
        if (d <= 0) {
            iterationStart_ = elapsed_;
            return;
        }
    }
}

void RepeatForever::stop() {
    if (!stopped_ && inner_) {
        inner_->stop();
    }
    stopped_ = true;
    Action::stop();
}

}  // namespace perch
