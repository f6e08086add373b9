#include "physical/elementary.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "physical/polynomial.h"

namespace volo::physical {
namespace {

// ln 2 split in two: the high part has its 21 low bits zero, so that k * high
// is exact for every k these functions use.
constexpr double ln2_high = 6.93147180369123816490e-01;  // 0x3FE62E42FEE00000
constexpr double ln2_low = 1.90821492927058770002e-10;

// A value given as the sum of two doubles, the second below half an ulp of
// the first.
struct Split {
  double high;
  double low;
};

// 2^(j/32), j = 0..31, to 106 bits (rounded from 60 decimal digits).
constexpr Split powers_of_two_32nds[32] = {
    {0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.059b0d3158574p+0, 0x1.d73e2a475b465p-55},
    {0x1.0b5586cf9890fp+0, 0x1.8a62e4adc610bp-54},
    {0x1.11301d0125b51p+0, -0x1.6c51039449b3ap-54},
    {0x1.172b83c7d517bp+0, -0x1.19041b9d78a76p-55},
    {0x1.1d4873168b9aap+0, 0x1.e016e00a2643cp-54},
    {0x1.2387a6e756238p+0, 0x1.9b07eb6c70573p-54},
    {0x1.29e9df51fdee1p+0, 0x1.612e8afad1255p-55},
    {0x1.306fe0a31b715p+0, 0x1.6f46ad23182e4p-55},
    {0x1.371a7373aa9cbp+0, -0x1.63aeabf42eae2p-54},
    {0x1.3dea64c123422p+0, 0x1.ada0911f09ebcp-55},
    {0x1.44e086061892dp+0, 0x1.89b7a04ef80d0p-59},
    {0x1.4bfdad5362a27p+0, 0x1.d4397afec42e2p-56},
    {0x1.5342b569d4f82p+0, -0x1.07abe1db13cadp-55},
    {0x1.5ab07dd485429p+0, 0x1.6324c054647adp-54},
    {0x1.6247eb03a5585p+0, -0x1.383c17e40b497p-54},
    {0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54},
    {0x1.71f75e8ec5f74p+0, -0x1.16e4786887a99p-55},
    {0x1.7a11473eb0187p+0, -0x1.41577ee04992fp-55},
    {0x1.82589994cce13p+0, -0x1.d4c1dd41532d8p-54},
    {0x1.8ace5422aa0dbp+0, 0x1.6e9f156864b27p-54},
    {0x1.93737b0cdc5e5p+0, -0x1.75fc781b57ebcp-57},
    {0x1.9c49182a3f090p+0, 0x1.c7c46b071f2bep-56},
    {0x1.a5503b23e255dp+0, -0x1.d2f6edb8d41e1p-54},
    {0x1.ae89f995ad3adp+0, 0x1.7a1cd345dcc81p-54},
    {0x1.b7f76f2fb5e47p+0, -0x1.5584f7e54ac3bp-56},
    {0x1.c199bdd85529cp+0, 0x1.11065895048ddp-55},
    {0x1.cb720dcef9069p+0, 0x1.503cbd1e949dbp-56},
    {0x1.d5818dcfba487p+0, 0x1.2ed02d75b3707p-55},
    {0x1.dfc97337b9b5fp+0, -0x1.1a5cd4f184b5cp-54},
    {0x1.ea4afa2a490dap+0, -0x1.e9c23179c2893p-54},
    {0x1.f50765b6e4540p+0, 0x1.9d3e12dd8a18bp-54},
};

// ln(j/64), j = 45..91, likewise.
constexpr Split logs_of_64ths[47] = {
    {-0x1.68ac83e9c6a14p-2, -0x1.a64eadd740178p-58},  // 45/64
    {-0x1.522ae0738a3d8p-2, 0x1.8f7e9b38a6979p-57},   // 46/64
    {-0x1.3c25277333184p-2, 0x1.2ad27e50a8ec6p-56},   // 47/64
    {-0x1.269621134db92p-2, -0x1.e0efadd9db02bp-56},  // 48/64
    {-0x1.1178e8227e47cp-2, 0x1.0e63a5f01c691p-57},   // 49/64
    {-0x1.f991c6cb3b379p-3, -0x1.f665066f980a2p-57},  // 50/64
    {-0x1.d1037f2655e7bp-3, -0x1.60629242471a2p-57},  // 51/64
    {-0x1.a93ed3c8ad9e3p-3, -0x1.bcafa9de97203p-57},  // 52/64
    {-0x1.823c16551a3c2p-3, 0x1.1232ce70be781p-57},   // 53/64
    {-0x1.5bf406b543db2p-3, 0x1.1f5b44c0df7e7p-61},   // 54/64
    {-0x1.365fcb0159016p-3, -0x1.7d411a5b944adp-58},  // 55/64
    {-0x1.1178e8227e47cp-3, 0x1.0e63a5f01c691p-58},   // 56/64
    {-0x1.da727638446a2p-4, -0x1.401fa71733019p-58},  // 57/64
    {-0x1.9335e5d594989p-4, 0x1.478a85704ccb7p-58},   // 58/64
    {-0x1.4d3115d207eacp-4, -0x1.769f42c7842ccp-58},  // 59/64
    {-0x1.08598b59e3a07p-4, 0x1.dd7009902bf32p-58},   // 60/64
    {-0x1.894aa149fb343p-5, -0x1.a8be97660a23dp-60},  // 61/64
    {-0x1.0415d89e74444p-5, -0x1.c05cf1d753622p-59},  // 62/64
    {-0x1.0205658935847p-6, -0x1.27c8e8416e71fp-60},  // 63/64
    {0x0.0p+0, 0x0.0p+0},                             // 64/64
    {0x1.fc0a8b0fc03e4p-7, -0x1.83092c59642a1p-62},   // 65/64
    {0x1.f829b0e783300p-6, 0x1.33e3f04f1ef23p-60},    // 66/64
    {0x1.77458f632dcfcp-5, 0x1.18d3ca87b9296p-59},    // 67/64
    {0x1.f0a30c01162a6p-5, 0x1.85f325c5bbacdp-59},    // 68/64
    {0x1.341d7961bd1d1p-4, -0x1.b599f227becbbp-58},   // 69/64
    {0x1.6f0d28ae56b4cp-4, -0x1.906d99184b992p-58},   // 70/64
    {0x1.a926d3a4ad563p-4, 0x1.942f48aa70ea9p-58},    // 71/64
    {0x1.e27076e2af2e6p-4, -0x1.61578001e0162p-60},   // 72/64
    {0x1.0d77e7cd08e59p-3, 0x1.9a5dc5e9030acp-57},    // 73/64
    {0x1.29552f81ff523p-3, 0x1.301771c407dbfp-57},    // 74/64
    {0x1.44d2b6ccb7d1ep-3, 0x1.9f4f6543e1f88p-57},    // 75/64
    {0x1.5ff3070a793d4p-3, -0x1.bc60efafc6f6ep-58},   // 76/64
    {0x1.7ab890210d909p-3, 0x1.be36b2d6a0608p-59},    // 77/64
    {0x1.9525a9cf456b4p-3, 0x1.d904c1d4e2e26p-57},    // 78/64
    {0x1.af3c94e80bff3p-3, -0x1.398cff3641985p-58},   // 79/64
    {0x1.c8ff7c79a9a22p-3, -0x1.4f689f8434012p-57},   // 80/64
    {0x1.e27076e2af2e6p-3, -0x1.61578001e0162p-59},   // 81/64
    {0x1.fb9186d5e3e2bp-3, -0x1.caaae64f21acbp-57},   // 82/64
    {0x1.0a324e27390e3p-2, 0x1.7dcfde8061c03p-56},    // 83/64
    {0x1.1675cababa60ep-2, 0x1.ce63eab883717p-61},    // 84/64
    {0x1.22941fbcf7966p-2, -0x1.76f5eb09628afp-56},   // 85/64
    {0x1.2e8e2bae11d31p-2, -0x1.8f4cdb95ebdf9p-56},   // 86/64
    {0x1.3a64c556945eap-2, -0x1.c68651945f97cp-57},   // 87/64
    {0x1.4618bc21c5ec2p-2, 0x1.f42decdeccf1dp-56},    // 88/64
    {0x1.51aad872df82dp-2, 0x1.3927ac19f55e3p-59},    // 89/64
    {0x1.5d1bdbf5809cap-2, 0x1.4236383dc7fe1p-56},    // 90/64
    {0x1.686c81e9b14afp-2, -0x1.ddea0f7f58e3dp-57},   // 91/64
};
constexpr int first_64th = 45;

// The coefficients are computed by the compiler, each a correctly rounded
// quotient of exact integers, so they are the same bits everywhere.
template <int N, class Term>
constexpr std::array<double, N> coefficients(Term term) {
  std::array<double, N> c{};
  for (int n = 0; n < N; ++n) c[n] = term(n);
  return c;
}

constexpr double factorial(int n) {
  double f = 1;
  for (int i = 2; i <= n; ++i) f *= i;
  return f;
}

// 1/n!, n = 1..8: (e^r - 1) / r to below 1e-21 for |r| <= ln2 / 64.
constexpr auto exp_coefficients = coefficients<8>([](int n) { return 1 / factorial(n + 1); });

// (-1)^(n+1) / n, n = 2..9: (ln(1 + r) - r) / r^2 to below 3e-19 of the
// result for |r| <= 1/90.
constexpr auto log_coefficients =
    coefficients<8>([](int n) { return (n % 2 == 0 ? -1.0 : 1.0) / (n + 2); });

// 64/j, j = 45..91: r = (m - j/64) * 64/j.
constexpr auto inverse_64ths = coefficients<47>([](int n) { return 64.0 / (n + first_64th); });

// (-1)^n / (2n+1)! and (-1)^n / (2n)!: the Taylor polynomials of sin and cos,
// their remainders below 1e-17 for |x| <= pi/4.
constexpr double signed_inverse_factorial(int n) {
  return (n / 2) % 2 == 0 ? 1 / factorial(n) : -1 / factorial(n);
}
constexpr auto sin_coefficients =
    coefficients<8>([](int n) { return signed_inverse_factorial(2 * n + 1); });
constexpr auto cos_coefficients =
    coefficients<9>([](int n) { return signed_inverse_factorial(2 * n); });

template <std::size_t N>
double polynomial(const std::array<double, N>& c, double x) {
  double p = c[N - 1];
  for (std::size_t n = N - 1; n-- > 0;) p = p * x + c[n];
  return p;
}

}  // namespace

// e^x = 2^q 2^(j/32) e^r with x = (32q + j) ln2/32 + r, |r| <= ln2/64.
double exp_fixed(double x) {
  if (x != x) return x;
  if (x > 709.782712893383973096) return std::numeric_limits<double>::infinity();
  if (x < -708.396418532264106224) return 0;
  const double t = x * (32 / 6.93147180559945309417e-01);
  const int k = static_cast<int>(t < 0 ? t - 0.5 : t + 0.5);
  const double r = (x - k * (ln2_high / 32)) - k * (ln2_low / 32);
  const int j = k & 31;
  const int q = (k - j) / 32;
  const Split& p2 = powers_of_two_32nds[j];
  const double e_r_minus_1 = r * estrin(exp_coefficients, r);
  const double m = p2.high + (p2.high * e_r_minus_1 + p2.low);
  if (q > 1023) return m * power_of_two(q - 1) * 2;
  if (q < -1022) return m * power_of_two(q + 64) * 0x1p-64;
  return m * power_of_two(q);
}

// ln x = e ln2 + ln(j/64) + ln(1 + r) with x = 2^e m, m within sqrt 2 of 1,
// j/64 the nearest 64th to m and r = (m - j/64) / (j/64), |r| <= 1/90.
double log_fixed(double x) {
  if (x != x) return x;
  if (x < 0) return std::numeric_limits<double>::quiet_NaN();
  if (x == 0) return -std::numeric_limits<double>::infinity();
  if (x == std::numeric_limits<double>::infinity()) return x;
  int exponent = 0;
  if (x < 0x1p-1022) {  // subnormal: scaled into the normal range, exactly
    x *= 0x1p54;
    exponent = -54;
  }
  std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  exponent += static_cast<int>(bits >> 52) - 1023;
  bits = (bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull;  // m in [1, 2)
  double m = std::bit_cast<double>(bits);
  if (m > 1.41421356237309504880) {
    m *= 0.5;
    ++exponent;
  }
  const int j = static_cast<int>(m * 64 + 0.5);
  const double r = (m - j / 64.0) * inverse_64ths[j - first_64th];  // m - j/64 is exact
  const double log1p_r = r + r * r * estrin(log_coefficients, r);
  const Split& lc = logs_of_64ths[j - first_64th];
  const double e = exponent;
  return (e * ln2_high + lc.high) + ((e * ln2_low + lc.low) + log1p_r);
}

double pow_fixed(double x, double y) {
  if (x == 0) return y > 0 ? 0.0 : (y == 0 ? 1.0 : std::numeric_limits<double>::infinity());
  return exp_fixed(y * log_fixed(x));
}

namespace {

constexpr double radians_per_degree = 3.14159265358979323846 / 180;

double sin_near_zero(double degrees) {  // |degrees| <= 45
  const double x = degrees * radians_per_degree;
  return x * polynomial(sin_coefficients, x * x);
}
double cos_near_zero(double degrees) {
  const double x = degrees * radians_per_degree;
  return polynomial(cos_coefficients, x * x);
}

}  // namespace

// Beyond 45 degrees from the complement, 90 - |d| being exact.
double sin_degrees(double degrees) {
  if (degrees > 45) return cos_near_zero(90 - degrees);
  if (degrees < -45) return -cos_near_zero(90 + degrees);
  return sin_near_zero(degrees);
}

double cos_degrees(double degrees) {
  const double d = degrees < 0 ? -degrees : degrees;
  return d > 45 ? sin_near_zero(90 - d) : cos_near_zero(d);
}

namespace {

// pi/2 in three parts, the first two of 33 significant bits, so that k times
// either is exact for |k| below 2^20; the third rounded. Their sum is pi/2 to
// 119 bits: x - k pi/2 keeps its precision even where it nearly cancels.
constexpr double half_pi_1 = 0x1.921fb54400000p+0;
constexpr double half_pi_2 = 0x1.0b4611a600000p-34;
constexpr double half_pi_3 = 0x1.3198a2e037073p-69;
constexpr double two_over_pi = 0x1.45f306dc9c883p-1;

// sin r = r + r^3 (the series' tail) and cos r = 1 - r^2/2 + r^4 (its
// tail), |r| <= pi/4: the leading terms added last, so that they carry the
// result; 1 - r^2/2's rounding error is found exactly and added back.
constexpr auto sin_tail = coefficients<7>([](int n) { return signed_inverse_factorial(2 * n + 3); });
constexpr auto cos_tail = coefficients<7>([](int n) { return signed_inverse_factorial(2 * n + 4); });

double sin_kernel(double r) {
  const double z = r * r;
  return r + (r * z) * estrin(sin_tail, z);
}
double cos_kernel(double r) {
  const double z = r * r;
  const double tail = estrin(cos_tail, z);
  const double half = 0.5 * z;
  const double w = 1 - half;
  return w + ((z * z) * tail + ((1 - w) - half));
}

}  // namespace

// x = k pi/2 + r with |r| <= pi/4 (a little more where k's rounding of
// x 2/pi moves it), r kept as a sum of two doubles so that its rounding does
// not reach the result; the quadrant k mod 4 picks the kernels and signs.
SineCosine sin_cos(double radians) {
  if (!(radians - radians == 0)) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan};
  }
  // Within pi/4 of 0 (a rocket's usual pitch) there is nothing to reduce.
  if (radians <= 0.785398163397448309616 && radians >= -0.785398163397448309616) {
    return {sin_kernel(radians), cos_kernel(radians)};
  }
  const double t = radians * two_over_pi;
  const auto k = static_cast<std::int64_t>(t < 0 ? t - 0.5 : t + 0.5);
  const double kd = static_cast<double>(k);
  const double a = radians - kd * half_pi_1;  // exact
  const double b = kd * half_pi_2;            // exact
  const double r1 = a - b;
  const double r1_error = (a - r1) - b;  // exact: r1 is within a factor 2 of a or b is tiny
  const double c = kd * half_pi_3;
  const double r = r1 - c;
  const double low = ((r1 - r) - c) + r1_error;
  const double sr = sin_kernel(r), cr = cos_kernel(r);
  const double s = sr + low * cr, co = cr - low * sr;
  switch (k & 3) {
    case 0:
      return {s, co};
    case 1:
      return {co, -s};
    case 2:
      return {-s, -co};
    default:
      return {-co, s};
  }
}

namespace {

// atan(j/32), j = 2..32, to 106 bits, as for the tables above.
constexpr Split arctangents_of_32nds[31] = {
    {0x1.ff55bb72cfdeap-5, -0x1.c934d86d23f1dp-60},  // atan(2/32)
    {0x1.7ee182602f10fp-4, -0x1.cfb654c0c3d98p-58},  // atan(3/32)
    {0x1.fd5ba9aac2f6ep-4, -0x1.cd37686760c17p-59},  // atan(4/32)
    {0x1.3d6eee8c6626cp-3, 0x1.61a3b0ce9281bp-57},   // atan(5/32)
    {0x1.7b97b4bce5b02p-3, 0x1.347b0b4f881cap-58},   // atan(6/32)
    {0x1.b90d7529260a2p-3, 0x1.17b10d2e0e5abp-61},   // atan(7/32)
    {0x1.f5b75f92c80ddp-3, 0x1.8ab6e3cf7afbdp-57},   // atan(8/32)
    {0x1.18bf5a30bf178p-2, 0x1.30ca4748b1bf9p-57},   // atan(9/32)
    {0x1.362773707ebccp-2, -0x1.963a544b672d8p-57},  // atan(10/32)
    {0x1.530ad9951cd4ap-2, -0x1.2566480884082p-57},  // atan(11/32)
    {0x1.6f61941e4def1p-2, -0x1.c63aae6f6e918p-56},  // atan(12/32)
    {0x1.8b24d394a1b25p-2, 0x1.b6d0ba3748fa8p-56},   // atan(13/32)
    {0x1.a64eec3cc23fdp-2, -0x1.24dec1b50b7ffp-56},  // atan(14/32)
    {0x1.c0db4c94ec9f0p-2, -0x1.cc1ce70934c34p-56},  // atan(15/32)
    {0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56},   // atan(16/32)
    {0x1.f40dd0b541418p-2, -0x1.a3992dc382a23p-57},  // atan(17/32)
    {0x1.0657e94db30d0p-1, -0x1.d5b495f6349e6p-56},  // atan(18/32)
    {0x1.1255d9bfbd2a9p-1, -0x1.2bdaee1c0ee35p-58},  // atan(19/32)
    {0x1.1e00babdefeb4p-1, -0x1.928df287a668fp-58},  // atan(20/32)
    {0x1.2958e59308e31p-1, -0x1.09e73b0c6c087p-56},  // atan(21/32)
    {0x1.345f01cce37bbp-1, 0x1.1021137c71102p-55},   // atan(22/32)
    {0x1.3f13fb89e96f4p-1, 0x1.ecf8b492644f0p-56},   // atan(23/32)
    {0x1.4978fa3269ee1p-1, 0x1.2419a87f2a458p-56},   // atan(24/32)
    {0x1.538f57b89061fp-1, -0x1.1bb74abda520cp-55},  // atan(25/32)
    {0x1.5d58987169b18p-1, 0x1.0028e4bc5e7cap-57},   // atan(26/32)
    {0x1.66d663923e087p-1, -0x1.6ea6febe8bbbap-56},  // atan(27/32)
    {0x1.700a7c5784634p-1, -0x1.8c34d25aadef6p-56},  // atan(28/32)
    {0x1.78f6bbd5d315ep-1, 0x1.406a089803740p-55},   // atan(29/32)
    {0x1.819d0b7158a4dp-1, -0x1.bf76229d3b917p-56},  // atan(30/32)
    {0x1.89ff5ff57f1f8p-1, -0x1.55b9a5e177a1bp-55},  // atan(31/32)
    {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55},   // atan(32/32)
};
constexpr int first_32nd = 2;

// pi/2 and pi to 106 bits.
constexpr Split half_pi{0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
constexpr Split whole_pi{0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};

// (-1)^n / (2n+3), n = 0..7: (atan t - t) / t^3 to below 1e-19 of the result
// for |t| <= 1/16 (the next term is t^17/17).
constexpr auto atan_coefficients =
    coefficients<8>([](int n) { return (n % 2 == 0 ? -1.0 : 1.0) / (2 * n + 3); });

// Below 1/16 the series alone; above it, atan t = atan c + atan r with c the
// nearest 32nd and r = (t - c) / (1 + t c), |r| <= 1/64, so that the table's
// term carries the result and r's rounding stays below half an ulp of it.
double atan_series(double t) {  // |t| <= 1/16
  return t + t * (t * t) * estrin(atan_coefficients, t * t);
}

double atan_of_unit(double t) {  // 0 <= t <= 1
  if (t < 0.0625) return atan_series(t);
  const int j = static_cast<int>(t * 32 + 0.5);
  const double c = j / 32.0;
  const double r = (t - c) / (1 + t * c);  // t - c is exact
  const double atan_r = atan_series(r);
  const Split& a = arctangents_of_32nds[j - first_32nd];
  return a.high + (a.low + atan_r);
}

}  // namespace

// The ratio of the smaller to the larger magnitude gives an angle in
// [0, pi/4]; the octant turns it into the whole circle, the constants' low
// parts added before their high parts so that the result rounds once.
double atan2_fixed(double y, double x) {
  if (x != x || y != y) return x + y;
  const double ax = x < 0 ? -x : x;
  const double ay = y < 0 ? -y : y;
  const bool negative = std::signbit(y);
  double angle;
  if (ay == 0 && ax == 0) {
    angle = std::signbit(x) ? whole_pi.high : 0.0;
  } else if (ay <= ax) {
    const double a = ax == std::numeric_limits<double>::infinity()
                         ? (ay == ax ? 0.785398163397448309616 : 0.0)
                         : atan_of_unit(ay / ax);
    angle = x < 0 ? whole_pi.high + (whole_pi.low - a) : a;
  } else {
    const double a = ay == std::numeric_limits<double>::infinity() ? 0.0 : atan_of_unit(ax / ay);
    angle = x < 0 ? half_pi.high + (half_pi.low + a) : half_pi.high + (half_pi.low - a);
  }
  return negative ? -angle : angle;
}

}  // namespace volo::physical
