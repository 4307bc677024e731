/*
 * Combines actions in order, in parallel or in repetition, and since each composite is itself an
 * action, they nest. The finite ones work out their duration from their children when built, and
 * both advanceTo() and update() lead to the same private run(). Progress only moves forward: a
 * finished child is not rewound if a later update() passes a smaller value. A clone copies the
 * children but not the progress, so it has to be started on its own.
 */
#pragma once

#include <initializer_list>
#include <vector>

#include "engine/actions/Action.h"

namespace perch {

// Steps one after another. Time left over when a step ends goes to the next step in the same
// frame, and zero-length steps run at once.
class Sequence : public FiniteTimeAction {
public:
    explicit Sequence(std::vector<FiniteActionPtr> steps);
    static std::shared_ptr<Sequence> create(std::vector<FiniteActionPtr> steps) {
        return std::make_shared<Sequence>(std::move(steps));
    }
    // Lets a caller write create({a, b}) with steps of different types. The explicit vector
    // selects the other overload, so this one does not call itself.
    static std::shared_ptr<Sequence> create(std::initializer_list<FiniteActionPtr> steps) {
        return create(std::vector<FiniteActionPtr>(steps));
    }
    void startWithTarget(Node* target) override;
    void advanceTo(double time) override;
    // Turns progress into seconds and leaves done_ alone. A value above 1 has no overshoot here,
    // because run() gives the last step exactly its own duration.
    void update(float t) override { run(static_cast<double>(t) * duration_); }
    void stop() override;
    ActionPtr clone() const override;

private:
    void run(double time);
    std::vector<FiniteActionPtr> steps_;
    // Start time of each step in seconds, parallel to steps_: the sum of the durations before it.
    std::vector<double> starts_;
    // Index of the step in progress; equal to steps_.size() once all have finished.
    size_t current_ = 0;
    // Tells a step that is running from one that is next but not yet started, so stop() leaves the
    // latter alone.
    bool currentStarted_ = false;
    bool stopped_ = false;
};

// Steps side by side; lasts as long as the longest.
class Spawn : public FiniteTimeAction {
public:
    explicit Spawn(std::vector<FiniteActionPtr> steps);
    static std::shared_ptr<Spawn> create(std::vector<FiniteActionPtr> steps) {
        return std::make_shared<Spawn>(std::move(steps));
    }
    static std::shared_ptr<Spawn> create(std::initializer_list<FiniteActionPtr> steps) {
        return create(std::vector<FiniteActionPtr>(steps));
    }
    void startWithTarget(Node* target) override;
    void advanceTo(double time) override;
    void update(float t) override { run(static_cast<double>(t) * duration_); }
    void stop() override;
    ActionPtr clone() const override;

private:
    void run(double time);
    std::vector<FiniteActionPtr> steps_;
    // Set by stop() and cleared by startWithTarget(), so a stopped group can be started again.
    bool stopped_ = false;
};

// The inner action `times` times in a row.
class Repeat : public FiniteTimeAction {
public:
    Repeat(FiniteActionPtr inner, int times);
    static std::shared_ptr<Repeat> create(FiniteActionPtr inner, int times) {
        return std::make_shared<Repeat>(std::move(inner), times);
    }
    void startWithTarget(Node* target) override;
    void advanceTo(double time) override;
    void update(float t) override { run(static_cast<double>(t) * duration_); }
    void stop() override;
    ActionPtr clone() const override {
        return create(inner_ ? inner_->cloneFinite() : nullptr, times_);
    }

private:
    void run(double time);
    FiniteActionPtr inner_;
    int times_;
    // Completed passes, which also gives the start of the current one: inner duration times this
    // count.
    int iterationsDone_ = 0;
    bool stopped_ = false;
};

// The inner action again and again until stopped.
class RepeatForever : public Action {
public:
    explicit RepeatForever(FiniteActionPtr inner) : inner_(std::move(inner)) {}
    static std::shared_ptr<RepeatForever> create(FiniteActionPtr inner) {
        return std::make_shared<RepeatForever>(std::move(inner));
    }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    // It has no end of its own, so inside the engine only stop() finishes it, and it cannot be a
    // step of the finite composites.
    bool isDone() const override { return false; }
    void stop() override;
    ActionPtr clone() const override { return create(inner_ ? inner_->cloneFinite() : nullptr); }

private:
    FiniteActionPtr inner_;
    double elapsed_ = 0;
    // Value of elapsed_ at which the current pass began.
    double iterationStart_ = 0;
    bool stopped_ = false;
};

}  // namespace perch
