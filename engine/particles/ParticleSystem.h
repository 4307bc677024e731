#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Renderer.h"
#include "engine/particles/ParticleConfig.h"

namespace perch {

class Texture;

// A particle effect described by a particle file. Particles live in the system's own space,
// so they move with the node. It advances through its scheduled update, so it pauses while it
// is not in the running scene and stops for good when it is cleaned up. Random numbers come
// from effectsRandom(), never from rand().
class ParticleSystem : public Node {
public:
    struct Particle {
        Vec2 position;
        Vec2 velocity;  // gravity emitter
        float radialAcceleration = 0;
        float tangentialAcceleration = 0;
        Vec2 origin;             // radial emitter: the point it circles
        float angle = 0;         // radial emitter, radians
        float angularSpeed = 0;  // radial emitter, radians per second
        float radius = 0;        // radial emitter
        float radiusSpeed = 0;   // radial emitter, points per second
        ParticleColor color;
        ParticleColor colorSpeed;  // per second
        float size = 0;
        float sizeSpeed = 0;
        float rotation = 0;  // degrees, clockwise
        float rotationSpeed = 0;
        float timeToLive = 0;
    };

    // Null (and one log line) when the file is missing or malformed. A texture that cannot be
    // found is replaced by a soft round dot (one log line), so the effect still shows.
    static std::shared_ptr<ParticleSystem> create(const std::string& plistPath);
    // From a description made in code; a null texture draws the round dot.
    static std::shared_ptr<ParticleSystem> createWithConfig(
        const ParticleConfig& config, const std::shared_ptr<Texture>& texture = nullptr);

    ParticleSystem();
    bool init() override { return true; }
    bool initWithConfig(const ParticleConfig& config, const std::shared_ptr<Texture>& texture);

    // When on, a system that has stopped emitting removes itself from its parent (with
    // cleanup) once its last particle has died.
    void setAutoRemoveOnFinish(bool on) { autoRemove_ = on; }
    bool isAutoRemoveOnFinish() const { return autoRemove_; }

    // Stops emitting; the living particles play out.
    void stopSystem();
    // Starts over: no particles, emitting from the beginning of the duration.
    void resetSystem();
    // Still emitting.
    bool isActive() const { return active_; }
    // Stopped emitting and no particle is left.
    bool isFinished() const { return !active_ && particles_.empty(); }

    int getParticleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& getParticles() const { return particles_; }

    // Seconds of emission; negative emits forever.
    void setDuration(float seconds) { config_.duration = seconds; }
    float getDuration() const { return config_.duration; }
    // How many particles may live at once (capped like a file's maxParticles); living ones
    // beyond a lowered limit are dropped.
    void setTotalParticles(int count);
    int getTotalParticles() const { return config_.maxParticles; }
    // Particles emitted per second.
    void setEmissionRate(float perSecond) { emissionRate_ = perSecond > 0 ? perSecond : 0; }
    float getEmissionRate() const { return emissionRate_; }
    float getElapsed() const { return elapsed_; }

    void setBlendMode(BlendMode blend) { config_.blend = blend; }
    BlendMode getBlendMode() const { return config_.blend; }
    // A null texture draws the round dot.
    void setTexture(const std::shared_ptr<Texture>& texture);
    const std::shared_ptr<Texture>& getTexture() const { return texture_; }
    EmitterType getEmitterType() const { return config_.emitterType; }
    const ParticleConfig& getConfig() const { return config_; }

    // The generated soft round dot, shared while anything uses it.
    static std::shared_ptr<Texture> roundDotTexture();

    void update(float dt) override;
    void draw(Renderer& renderer, const DrawState& state) override;

private:
    void emitParticle();
    void advanceParticles(float dt);

    ParticleConfig config_;
    std::shared_ptr<Texture> texture_;
    std::vector<Particle> particles_;
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;
    float emissionRate_ = 0;
    double emitCounter_ = 0;
    float elapsed_ = 0;
    bool active_ = true;
    bool autoRemove_ = false;
};

}  // namespace perch
