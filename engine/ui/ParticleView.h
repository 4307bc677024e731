#pragma once

#include <memory>
#include <string>

#include "engine/ui/Widget.h"

namespace perch {

class ParticleSystem;

// A widget that hosts a particle effect, so a layout can place one (a glitter on a dialog).
// The system sits at the widget's centre and runs while the widget is in the running scene.
class ParticleView : public Widget {
public:
    static std::shared_ptr<ParticleView> create();
    ParticleView();
    bool init() override { return true; }

    // Replaces the effect; false (keeping none) when the file cannot be loaded.
    bool setParticleFile(const std::string& plistPath);
    const std::string& getParticleFile() const { return file_; }
    ParticleSystem* getParticleSystem() const { return system_.get(); }

protected:
    std::shared_ptr<Widget> createCloneInstance() const override;
    void copyProperties(const Widget& source) override;
    void onSizeChanged() override;

private:
    std::string file_;
    std::shared_ptr<ParticleSystem> system_;
};

}  // namespace perch
