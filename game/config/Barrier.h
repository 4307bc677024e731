#pragma once

#include <memory>
#include <vector>

class JsonRecord;

// One row of Barrier.json: how often barriers appear within a score window.
class Barrier {
public:
    Barrier() = default;
    virtual ~Barrier() = default;

    static std::unique_ptr<Barrier> fromJson(JsonRecord& record);

    virtual int getID() const { return ID; }
    virtual void setID(int id) { ID = id; }
    // 1: applies only inside the range; 0: also to every score above it.
    virtual int getIsControl() const { return IsControl; }
    virtual void setIsControl(int isControl) { IsControl = isControl > 0 ? 1 : 0; }
    // The score window, low first; fewer than two numbers never matches.
    virtual const std::vector<int>& getRange() const { return Range; }
    virtual void setRange(const std::vector<int>& range) { Range = range; }
    // Chance of a barrier in percent.
    virtual int getRandom() const { return Random; }
    virtual void setRandom(int random) { Random = random; }
    // Points needed since the last barrier before another may appear.
    virtual int getEveryScore() const { return EveryScore; }
    virtual void setEveryScore(int everyScore) { EveryScore = everyScore; }

private:
    int ID = 0;
    int IsControl = 0;
    std::vector<int> Range;
    int Random = 0;
    int EveryScore = 0;
};
