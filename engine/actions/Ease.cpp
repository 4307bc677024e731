/*
 * Maps linear progress to eased progress. Every curve starts at 0 and ends at 1, up to float
 * rounding, but the Back and Elastic ones leave that range on the way, so whatever receives the
 * result must cope with values below 0 or above 1.
 */
#include "engine/actions/Ease.h"

#include <cmath>
#include <numbers>

namespace perch {
namespace {
constexpr float kPi = std::numbers::pi_v<float>;
// Makes BackIn dip to about -0.1 near t = 0.42, and BackOut rise to about 1.1 near t = 0.58.
constexpr float kBack = 1.70158f;
constexpr float kElasticPeriod = 0.3f;

float elasticOut(float t) {
    // The formula gives about 1.0005 at t = 1, so the ends are returned exactly.
    if (t <= 0 || t >= 1) {
        return t <= 0 ? 0.0f : 1.0f;
    }
    // A quarter period of shift makes the sine -1 at t = 0, so the curve starts at 0.
    const float s = kElasticPeriod / 4;
    return std::pow(2.0f, -10 * t) * std::sin((t - s) * 2 * kPi / kElasticPeriod) + 1;
}

// The same curve turned around: elasticOut peaks near 1.35 at t = 0.15, so this dips to about
// -0.35 at t = 0.85.
float elasticIn(float t) { return 1 - elasticOut(1 - t); }
}  // namespace

float easeValue(EaseType type, float t) {
    switch (type) {
        case EaseType::Linear:
            return t;
        case EaseType::SineIn:
            return 1 - std::cos(t * kPi / 2);
        case EaseType::SineOut:
            return std::sin(t * kPi / 2);
        case EaseType::SineInOut:
            return -0.5f * (std::cos(kPi * t) - 1);
        case EaseType::QuadIn:
            return t * t;
        case EaseType::QuadOut:
            return -t * (t - 2);
        case EaseType::QuadInOut:
            return t < 0.5f ? 2 * t * t : -2 * t * t + 4 * t - 1;
        case EaseType::BackIn:
            return t * t * ((kBack + 1) * t - kBack);
        case EaseType::BackOut: {
            const float u = t - 1;
            return u * u * ((kBack + 1) * u + kBack) + 1;
        }
        case EaseType::BackInOut: {
            // Each half is scaled by 0.5, so the larger factor keeps the dip at about 0.1.
            const float s = kBack * 1.525f;
            float u = t * 2;
            if (u < 1) {
                return 0.5f * (u * u * ((s + 1) * u - s));
            }
            u -= 2;
            return 0.5f * (u * u * ((s + 1) * u + s) + 2);
        }
        case EaseType::ElasticIn:
            return elasticIn(t);
        case EaseType::ElasticOut:
            return elasticOut(t);
        case EaseType::ElasticInOut:
            return t < 0.5f ? 0.5f * elasticIn(t * 2) : 0.5f * elasticOut(t * 2 - 1) + 0.5f;
    }
    // Reached only by a value outside the enum, which is treated as linear.
    return t;
}

}  // namespace perch
