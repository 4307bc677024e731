#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Geometry.h"
#include "engine/core/Renderer.h"

namespace perch {

// A colour with float channels 0..1, as particle files write them.
struct ParticleColor {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;
    constexpr bool operator==(const ParticleColor&) const = default;
};

enum class EmitterType { Gravity = 0, Radial = 1 };

// What a particle file describes: an XML property list with the usual particle-designer keys.
// Angles are in degrees (counter-clockwise, 0 = right), times in seconds, sizes in points.
// A key that is missing keeps the default below; unknown keys are ignored.
struct ParticleConfig {
    // More than this is treated as a mistake in the file and capped.
    static constexpr int kMaxParticlesCap = 5000;
    // No particle grows past this many points (start or finish, variance included): bigger
    // than any screen, and the renderer's triangle fill fails on quads far bigger.
    static constexpr float kMaxParticleSize = 1024;

    EmitterType emitterType = EmitterType::Gravity;
    int maxParticles = 0;
    float duration = -1;  // negative: emits forever

    float lifespan = 1;
    float lifespanVariance = 0;
    float angle = 0;
    float angleVariance = 0;
    Vec2 sourcePositionVariance;

    // Gravity emitter.
    float speed = 0;
    float speedVariance = 0;
    Vec2 gravity;
    float radialAcceleration = 0;
    float radialAccelerationVariance = 0;
    float tangentialAcceleration = 0;
    float tangentialAccelerationVariance = 0;
    bool rotationIsDir = false;  // particles turn to face where they fly

    // Radial emitter: particles start at maxRadius and move to minRadius over their life,
    // turning about the emitter.
    float maxRadius = 0;
    float maxRadiusVariance = 0;
    float minRadius = 0;
    float minRadiusVariance = 0;
    float rotatePerSecond = 0;
    float rotatePerSecondVariance = 0;

    float startSize = 0;
    float startSizeVariance = 0;
    float finishSize = -1;  // negative: the same as the start size
    float finishSizeVariance = 0;

    ParticleColor startColor{1, 1, 1, 1};
    ParticleColor startColorVariance;
    ParticleColor finishColor{1, 1, 1, 0};
    ParticleColor finishColorVariance;

    float rotationStart = 0;  // degrees, clockwise on screen like a node's rotation
    float rotationStartVariance = 0;
    float rotationEnd = 0;
    float rotationEndVariance = 0;

    BlendMode blend = BlendMode::Alpha;
    std::string textureFileName;
    bool hasEmbeddedTexture = false;  // textureImageData is present (not decoded)

    // The folder of the file this came from (with a trailing slash), for finding the texture.
    std::string folder;

    // Particles per second: enough to keep maxParticles alive; 0 when particles do not live.
    float emissionRate() const;
    bool isForever() const { return duration < 0; }

    // Parses property-list XML. On failure returns nothing and leaves one log line naming
    // `sourceName`. A maxParticles above the cap is capped (and logged), not refused.
    static std::optional<ParticleConfig> parse(std::string_view xml,
                                               const std::string& sourceName = "(memory)");
    // Finds the file through FileUtils and parses it; one log line on failure.
    static std::optional<ParticleConfig> load(const std::string& path);
    // Loaded files are parsed once per run; tests that rewrite a file drop the cache.
    static void clearCache();
};

// GL blend factors, as particle files give them, to the renderer's blend modes.
BlendMode blendModeFromGl(int source, int destination);

}  // namespace perch
