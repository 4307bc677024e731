/*
 * Turns a particle description into moving, coloured quads. Creation loads the description and
 * picks a texture, then initWithConfig copies the settings, sizes the particle list and starts
 * emission. From then on update ages the living particles and afterwards adds new ones. Each
 * particle's rates of change are worked out once, at birth, so later steps mostly just add rate
 * times dt. Drawing reads the same list, builds four vertices per particle and hands them all to
 * the renderer in one call. config_ is a copy, so the setters change this system alone.
 */
#include "engine/particles/ParticleSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <system_error>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Texture.h"

namespace fs = std::filesystem;

namespace perch {

namespace {

// Multiplying turns degrees into radians; dividing turns the result of atan2 back into degrees.
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr int kDotSize = 32;

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// Within 0 .. the size cap; NaN gives 0.
float clampSize(float v) {
    return std::min(std::max(0.0f, v), ParticleConfig::kMaxParticleSize);
}

// Each channel gets its own random draw, so variance can shift the hue as well as the brightness.
// A base of 0.9 with variance 0.4 and a draw of 0.5 gives 1.1, stored as 1.
ParticleColor randomColor(const ParticleColor& base, const ParticleColor& variance, Random& rng) {
    return {clamp01(base.r + variance.r * rng.symmetric()),
            clamp01(base.g + variance.g * rng.symmetric()),
            clamp01(base.b + variance.b * rng.symmetric()),
            clamp01(base.a + variance.a * rng.symmetric())};
}

// Rounds to the nearest step: 0.5 gives 127.5, which becomes 128. Clamping first keeps a value
// above 1 from wrapping round in the byte.
uint8_t toByte(float unit) {
    return static_cast<uint8_t>(std::lround(clamp01(unit) * 255.0f));
}

// The image beside the particle file first, then through the resource search paths.
// Null means "draw the round dot".
std::shared_ptr<Texture> resolveTexture(const ParticleConfig& config, const std::string& plist) {
    if (config.textureFileName.empty()) {
        log("particle file %s: no textureFileName%s; drawing a round dot", plist.c_str(),
            config.hasEmbeddedTexture ? " (embedded image data is not read)" : "");
        return nullptr;
    }
    if (!config.folder.empty()) {
        // Through the file lookup, which remembers what it found: effects are made on every
        // elimination.
        // The joined path too, remembered by folder and name.
        static std::unordered_map<std::string, std::string> joined;
        const std::string key = config.folder + '\n' + config.textureFileName;
        auto at = joined.find(key);
        if (at == joined.end()) {
            at = joined
                     .emplace(key, (fs::path(config.folder) / config.textureFileName)
                                       .lexically_normal()
                                       .string())
                     .first;
        }
        const std::string& beside = at->second;
        // isFile takes a relative path as it stands, without trying the search paths, so a file of
        // the same name elsewhere cannot match here.
        const bool found = fs::path(beside).is_absolute()
                               ? FileUtils::instance().isFileExist(beside)
                               : FileUtils::isFile(beside);
        if (found) {
            return TextureCache::instance().get(beside);
        }
    }
    // A missing or unreadable image is logged by the cache, once per name: play creates the
    // same effect again and again.
    return TextureCache::instance().get(config.textureFileName);
}

}  // namespace

ParticleSystem::ParticleSystem() = default;

std::shared_ptr<ParticleSystem> ParticleSystem::create(const std::string& plistPath) {
    std::optional<ParticleConfig> config = ParticleConfig::load(plistPath);
    if (!config) {
        return nullptr;
    }
    // A null from resolveTexture is no failure: setTexture puts the round dot in its place. Only a
    // description that did not load ends in the null above.
    return createWithConfig(*config, resolveTexture(*config, plistPath));
}

std::shared_ptr<ParticleSystem> ParticleSystem::createWithConfig(
    const ParticleConfig& config, const std::shared_ptr<Texture>& texture) {
    auto system = std::make_shared<ParticleSystem>();
    if (!system->initWithConfig(config, texture)) {
        return nullptr;
    }
    return system;
}

bool ParticleSystem::initWithConfig(const ParticleConfig& config,
                                    const std::shared_ptr<Texture>& texture) {
    config_ = config;
    emissionRate_ = config_.emissionRate();
    setTotalParticles(config_.maxParticles);
    setTexture(texture);
    // Comes last because it schedules the update, by which time the limit, rate and texture are in
    // place.
    resetSystem();
    return true;
}

// Lowering the limit drops particles from the end of the list. Those are the newest, since
// emission appends and erasing keeps the order. Reserving up front lets emission fill the list to
// its limit without reallocating. emissionRate_ is held separately and does not follow a change
// made here.
void ParticleSystem::setTotalParticles(int count) {
    config_.maxParticles = std::clamp(count, 0, ParticleConfig::kMaxParticlesCap);
    const auto limit = static_cast<size_t>(config_.maxParticles);
    if (particles_.size() > limit) {
        particles_.resize(limit);
    }
    particles_.reserve(limit);
}

void ParticleSystem::setTexture(const std::shared_ptr<Texture>& texture) {
    texture_ = texture ? texture : roundDotTexture();
}

// Clearing the counter drops the unspent fraction of a particle. elapsed_ stays as it is;
// resetSystem is what starts the duration again.
void ParticleSystem::stopSystem() {
    active_ = false;
    emitCounter_ = 0;
}

void ParticleSystem::resetSystem() {
    particles_.clear();
    elapsed_ = 0;
    emitCounter_ = 0;
    active_ = true;
    // Also brings back a system whose timers a cleanup has stopped.
    scheduleUpdate();
}

std::shared_ptr<Texture> ParticleSystem::roundDotTexture() {
    // A weak reference, so this static alone does not keep the texture alive. Once the texture is
    // gone, the next call builds it again.
    static std::weak_ptr<Texture> shared;
    if (auto existing = shared.lock()) {
        return existing;
    }
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, kDotSize, kDotSize, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) {
        log("particle dot texture: %s", SDL_GetError());
        return nullptr;
    }
    // White, with alpha falling smoothly from the centre to the rim.
    const float half = kDotSize / 2.0f;
    auto* rows = static_cast<uint8_t*>(surface->pixels);
    for (int y = 0; y < kDotSize; ++y) {
        // Rows are stepped by the pitch, which is in bytes, because SDL may pad a row beyond its 4
        // bytes per pixel.
        uint8_t* px = rows + static_cast<ptrdiff_t>(y) * surface->pitch;
        for (int x = 0; x < kDotSize; ++x) {
            // The added 0.5 measures from the pixel's centre, which makes the dot symmetric. Pixel
            // 15,15 lies 0.03125 off on both axes, so t is about 0.998 and the alpha 254. In the
            // corner 0,0 the squares add up to about 1.88, t is clamped to 0 and the pixel is
            // fully transparent.
            const float dx = (static_cast<float>(x) + 0.5f - half) / half;
            const float dy = (static_cast<float>(y) + 0.5f - half) / half;
            const float t = clamp01(1.0f - (dx * dx + dy * dy));
            px[x * 4 + 0] = 255;
            px[x * 4 + 1] = 255;
            px[x * 4 + 2] = 255;
            px[x * 4 + 3] = toByte(t * t);
        }
    }
    auto texture = TextureCache::fromSurface("perch:particle-dot", surface);
    shared = texture;
    return texture;
}

// Builds one particle from the settings plus random variance and appends it. For colour, size,
// rotation and radius it picks a start and an end, then stores the difference divided by the life
// as a rate. The particle limit is the caller's to check.
void ParticleSystem::emitParticle() {
    Random& rng = effectsRandom();
    const ParticleConfig& c = config_;
    Particle p;
    p.timeToLive = c.lifespan + c.lifespanVariance * rng.symmetric();
    // Negated so that NaN is refused along with zero and negative lives; the division below relies
    // on it.
    if (!(p.timeToLive > 0)) {
        return;  // would die before it is ever drawn
    }
    const float perSecond = 1.0f / p.timeToLive;
    const Vec2 origin(c.sourcePositionVariance.x * rng.symmetric(),
                      c.sourcePositionVariance.y * rng.symmetric());

    const ParticleColor start = randomColor(c.startColor, c.startColorVariance, rng);
    const ParticleColor end = randomColor(c.finishColor, c.finishColorVariance, rng);
    p.color = start;
    // The end colour is reached just as the life runs out: alpha going from 1 to 0 over 2 seconds
    // gives -0.5 per second.
    p.colorSpeed = {(end.r - start.r) * perSecond, (end.g - start.g) * perSecond,
                    (end.b - start.b) * perSecond, (end.a - start.a) * perSecond};

    // Capped here too: a description made in code has not been through the file reader.
    const float startSize = clampSize(c.startSize + c.startSizeVariance * rng.symmetric());
    // With a negative finishSize the end copies the start, random part included, so the size speed
    // is 0 and finishSizeVariance plays no part.
    const float endSize = c.finishSize < 0
                              ? startSize
                              : clampSize(c.finishSize + c.finishSizeVariance * rng.symmetric());
    p.size = startSize;
    p.sizeSpeed = (endSize - startSize) * perSecond;

    const float startRotation = c.rotationStart + c.rotationStartVariance * rng.symmetric();
    const float endRotation = c.rotationEnd + c.rotationEndVariance * rng.symmetric();
    p.rotation = startRotation;
    p.rotationSpeed = (endRotation - startRotation) * perSecond;

    const float angle = (c.angle + c.angleVariance * rng.symmetric()) * kDegToRad;
    if (c.emitterType == EmitterType::Gravity) {
        const float speed = c.speed + c.speedVariance * rng.symmetric();
        p.position = origin;
        p.velocity = Vec2(std::cos(angle), std::sin(angle)) * speed;
        p.radialAcceleration =
            c.radialAcceleration + c.radialAccelerationVariance * rng.symmetric();
        p.tangentialAcceleration =
            c.tangentialAcceleration + c.tangentialAccelerationVariance * rng.symmetric();
        // atan2 counts counter-clockwise and rotation clockwise, hence the minus: flying straight
        // up is 90, stored as -90. A particle without speed has no direction and keeps its start
        // rotation.
        if (c.rotationIsDir && (p.velocity.x != 0 || p.velocity.y != 0)) {
            p.rotation = -std::atan2(p.velocity.y, p.velocity.x) / kDegToRad;
        }
    } else {
        const float startRadius = c.maxRadius + c.maxRadiusVariance * rng.symmetric();
        const float endRadius = c.minRadius + c.minRadiusVariance * rng.symmetric();
        p.origin = origin;
        p.angle = angle;
        p.angularSpeed =
            (c.rotatePerSecond + c.rotatePerSecondVariance * rng.symmetric()) * kDegToRad;
        p.radius = startRadius;
        p.radiusSpeed = (endRadius - startRadius) * perSecond;
        // Set here as well, because a new particle can be drawn before advanceParticles first
        // places it.
        p.position = origin + Vec2(std::cos(angle), std::sin(angle)) * startRadius;
    }
    particles_.push_back(p);
}

// Moves the particles on by one step. Expired ones are skipped in the loop and erased after it, so
// the list does not change while it is being walked.
void ParticleSystem::advanceParticles(float dt) {
    const ParticleConfig& c = config_;
    for (Particle& p : particles_) {
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            continue;
        }
        if (c.emitterType == EmitterType::Gravity) {
            // Radial and tangential pushes are about the emitter's origin.
            Vec2 radial;
            const float distance = p.position.length();
            // At the origin there is no outward direction and the division would blow up. Both
            // pushes are then zero and only gravity acts.
            if (distance > 1e-6f) {
                radial = p.position * (1.0f / distance);
            }
            // The outward direction turned a quarter counter-clockwise: (1, 0) becomes (0, 1).
            const Vec2 tangential(-radial.y, radial.x);
            const Vec2 accel =
                radial * p.radialAcceleration + tangential * p.tangentialAcceleration + c.gravity;
            // Velocity goes first, so the position already moves with this step's acceleration.
            p.velocity = p.velocity + accel * dt;
            p.position = p.position + p.velocity * dt;
        } else {
            p.angle += p.angularSpeed * dt;
            p.radius += p.radiusSpeed * dt;
            // Worked out afresh from angle and radius, so rounding errors in the position itself
            // do not add up.
            p.position = p.origin + Vec2(std::cos(p.angle), std::sin(p.angle)) * p.radius;
        }
        p.color = {
            clamp01(p.color.r + p.colorSpeed.r * dt), clamp01(p.color.g + p.colorSpeed.g * dt),
            clamp01(p.color.b + p.colorSpeed.b * dt), clamp01(p.color.a + p.colorSpeed.a * dt)};
        p.size = clampSize(p.size + p.sizeSpeed * dt);
        if (c.rotationIsDir && c.emitterType == EmitterType::Gravity) {
            // A particle that has come to rest keeps the last direction it faced.
            if (p.velocity.x != 0 || p.velocity.y != 0) {
                p.rotation = -std::atan2(p.velocity.y, p.velocity.x) / kDegToRad;
            }
        } else {
            p.rotation += p.rotationSpeed * dt;
        }
    }
    // Erased in place, so the survivors keep their drawing order.
    std::erase_if(particles_, [](const Particle& p) { return p.timeToLive <= 0; });
}

// Ages before it emits: dead particles free their places first, and new ones are not aged by the
// step they appear in.
void ParticleSystem::update(float dt) {
    dt = std::max(dt, 0.0f);
    advanceParticles(dt);
    if (active_) {
        // A finite system emits only for what is left of its duration.
        float emitTime = dt;
        if (!config_.isForever()) {
            // With 0.25 seconds left and a step of 0.5, only 0.25 counts. Past the end of the
            // duration the clamp gives 0.
            emitTime = std::clamp(config_.duration - elapsed_, 0.0f, dt);
        }
        elapsed_ += dt;
        const auto limit = static_cast<size_t>(config_.maxParticles);
        emitCounter_ += static_cast<double>(emitTime) * emissionRate_;
        // The fraction carries over to the next step. At 40 per second a step of 0.0625 adds 2.5:
        // two particles now and 0.5 kept, so the next such step makes three.
        while (emitCounter_ >= 1.0 && particles_.size() < limit) {
            emitParticle();
            // Counted down even when emitParticle added nothing; otherwise a lifespan of 0 would
            // keep this loop going for ever.
            emitCounter_ -= 1.0;
        }
        // A full system does not bank emissions for a burst later.
        emitCounter_ = std::min(emitCounter_, 1.0);
        // Tested after emitting, so the last slice of the duration still gives its particles.
        if (!config_.isForever() && elapsed_ >= config_.duration) {
            stopSystem();
        }
    }
    if (autoRemove_ && isFinished() && getParent() != nullptr) {
        // Our parent may hold the last reference; stay alive until this call returns.
        std::shared_ptr<Object> keep = weak_from_this().lock();
        removeFromParent(true);
    }
}

void ParticleSystem::draw(Renderer& renderer, const DrawState& state) {
    if (particles_.empty()) {
        return;
    }
    const size_t count = particles_.size();
    vertices_.resize(count * 4);
    // The index pattern depends only on a quad's number, so the list just grows and old entries
    // stay valid when the count falls. Quad 2 uses vertices 8 to 11 and gets 8, 9, 10, 8, 10, 11.
    // The draw call passes the current count, which leaves a longer tail unused.
    if (indices_.size() < count * 6) {
        const size_t from = indices_.size() / 6;
        indices_.resize(count * 6);
        for (size_t q = from; q < count; ++q) {
            const int v = static_cast<int>(q * 4);
            int* out = &indices_[q * 6];
            out[0] = v;
            out[1] = v + 1;
            out[2] = v + 2;
            out[3] = v;
            out[4] = v + 2;
            out[5] = v + 3;
        }
    }
    const Affine& m = state.transform;
    const float tintR = state.color.r / 255.0f;
    const float tintG = state.color.g / 255.0f;
    const float tintB = state.color.b / 255.0f;
    const bool premultiply = config_.blend == BlendMode::PremultipliedAlpha;
    for (size_t i = 0; i < count; ++i) {
        const Particle& p = particles_[i];
        const float alpha = clamp01(p.color.a) * state.opacity;
        // Premultiplied blending expects colour channels that already carry the alpha: untinted
        // full red at alpha 0.5 is sent as 128, 0, 0, 128.
        const float scaleRgb = premultiply ? alpha : 1.0f;
        const Color4B color{toByte(p.color.r * tintR * scaleRgb),
                            toByte(p.color.g * tintG * scaleRgb),
                            toByte(p.color.b * tintB * scaleRgb), toByte(alpha)};
        const float h = p.size * 0.5f;
        // Corner offsets, turned clockwise by the particle's rotation (y points up).
        float ax = h, ay = 0, bx = 0, by = h;  // the quad's half axes
        if (p.rotation != 0) {
            // The minus turns clockwise degrees into the counter-clockwise radians that cos and
            // sin expect. At 90 degrees with h = 8 the half axes become (0, -8) and (8, 0), so the
            // image's top-left corner lands at the top right.
            const float rad = -p.rotation * kDegToRad;
            const float cs = std::cos(rad);
            const float sn = std::sin(rad);
            ax = h * cs;
            ay = h * sn;
            bx = -h * sn;
            by = h * cs;
        }
        const Vec2 c = p.position;
        // The node's transform is applied here, corner by corner, which is what lets a single draw
        // call cover the whole system.
        Vertex* v = &vertices_[i * 4];
        // Texture v runs downwards, design y upwards; top-left first, as Renderer::drawQuad.
        v[0] = {m.apply({c.x - ax + bx, c.y - ay + by}), color, {0, 0}};
        v[1] = {m.apply({c.x + ax + bx, c.y + ay + by}), color, {1, 0}};
        v[2] = {m.apply({c.x + ax - bx, c.y + ay - by}), color, {1, 1}};
        v[3] = {m.apply({c.x - ax - bx, c.y - ay - by}), color, {0, 1}};
    }
    renderer.drawTriangles(texture_.get(), vertices_.data(), static_cast<int>(count * 4),
                           indices_.data(), static_cast<int>(count * 6), config_.blend);
}

}  // namespace perch
