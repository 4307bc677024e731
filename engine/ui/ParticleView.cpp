/*
 * Hosts one particle system as an internal child and swaps it whenever the effect path is set,
 * centring it after a load and on each resize.
 */
#include "engine/ui/ParticleView.h"

#include "engine/particles/ParticleSystem.h"

namespace perch {

std::shared_ptr<ParticleView> ParticleView::create() {
    return createInit<ParticleView>();
}

ParticleView::ParticleView() {
    setAnchorPoint({0.5f, 0.5f});
}

bool ParticleView::setParticleFile(const std::string& plistPath) {
    if (system_) {
        removeInternalChild(system_.get());
        system_.reset();
    }
    file_ = plistPath;
    if (plistPath.empty()) {
        return true;
    }
    system_ = ParticleSystem::create(plistPath);
    if (!system_) {
        // Clears the path with the failed load, so file_ is non-empty only while a system exists
        // and clones have nothing to retry.
        file_.clear();
        return false;
    }
    addInternalChild(system_, 0);
    // Places the new system now, not at the next resize: a 200 x 100 widget puts it at (100, 50).
    onSizeChanged();
    return true;
}

void ParticleView::onSizeChanged() {
    if (system_) {
        const Size& s = getContentSize();
        system_->setPosition(s.width / 2, s.height / 2);
    }
}

std::shared_ptr<Widget> ParticleView::createCloneInstance() const {
    return ParticleView::create();
}

void ParticleView::copyProperties(const Widget& source) {
    Widget::copyProperties(source);
    if (const auto* src = dynamic_cast<const ParticleView*>(&source)) {
        // A clone runs its own copy of the effect from the start.
        setParticleFile(src->file_);
    }
}

}  // namespace perch
