/*
 * Builds QuantLib processes and options on the engine's conventions and turns QuantLib's greeks
 * into the engine's units. Every builder first calls Today, which sets QuantLib's global
 * evaluation date, so curves, volatilities and maturities all count from the same fixed date.
 * MakeTreeProcess rescales its inputs and passes them to MakeProcess, and EngineUnits reads the
 * greeks of an option priced elsewhere.
 */
#include "tests/support/quantlib/QuantLibInstruments.h"

#include <ql/exercise.hpp>
#include <ql/quotes/simplequote.hpp>
#include <ql/settings.hpp>
#include <ql/termstructures/volatility/equityfx/blackconstantvol.hpp>
#include <ql/termstructures/yield/flatforward.hpp>
#include <ql/time/calendars/nullcalendar.hpp>
#include <ql/time/daycounters/actual365fixed.hpp>

namespace qlref {

const ql::Date& Today() {
  static const ql::Date today(15, ql::January, 2025);
  // Assigned on every call, not just the first, so a test that moved the global evaluation date
  // gets it back before anything is built.
  ql::Settings::instance().evaluationDate() = today;
  return today;
}

ql::ext::shared_ptr<ql::GeneralizedBlackScholesProcess> MakeProcess(double asset, double volatility, double rate,
                                                                    double dividend) {
  const ql::Date& today = Today();
  const ql::DayCounter dayCounter = ql::Actual365Fixed();
  ql::Handle<ql::Quote> spot(ql::ext::make_shared<ql::SimpleQuote>(asset));
  ql::Handle<ql::YieldTermStructure> riskFree(ql::ext::make_shared<ql::FlatForward>(today, rate, dayCounter));
  ql::Handle<ql::YieldTermStructure> dividends(ql::ext::make_shared<ql::FlatForward>(today, dividend, dayCounter));
  ql::Handle<ql::BlackVolTermStructure> vol(
      ql::ext::make_shared<ql::BlackConstantVol>(today, ql::NullCalendar(), volatility, dayCounter));
  return ql::ext::make_shared<ql::BlackScholesMertonProcess>(spot, dividends, riskFree, vol);
}

ql::ext::shared_ptr<ql::GeneralizedBlackScholesProcess> MakeTreeProcess(double asset, double volatility, double rate,
                                                                        double carry) {
  // 0.002739 x 365 = 0.999735, so volatility is scaled by its square root (variance grows linearly
  // with time), and rate and dividend yield are scaled by the ratio itself.
  const double timeRatio = 0.002739 * 365.0;
  // The dividend yield is rate minus carry: rate 0.05 and carry 0.03 give 0.02 before scaling.
  return MakeProcess(asset, volatility * std::sqrt(timeRatio), rate * timeRatio, (rate - carry) * timeRatio);
}

ql::ext::shared_ptr<ql::VanillaOption> MakeOption(bool isPut, double strike, int days, bool isEuropean) {
  const ql::Date& today = Today();
  // Adds calendar days, which under Actual365Fixed are exactly days/365 years.
  const ql::Date maturity = today + days;
  auto payoff = ql::ext::make_shared<ql::PlainVanillaPayoff>(isPut ? ql::Option::Put : ql::Option::Call, strike);
  ql::ext::shared_ptr<ql::Exercise> exercise;
  if (isEuropean) {
    exercise = ql::ext::make_shared<ql::EuropeanExercise>(maturity);
  } else {
    // American exercise runs from today to maturity.
    exercise = ql::ext::make_shared<ql::AmericanExercise>(today, maturity);
  }
  return ql::ext::make_shared<ql::VanillaOption>(payoff, exercise);
}

COptionModelValues EngineUnits(double value, const ql::VanillaOption& greeks) {
  COptionModelValues out;
  out.value = value;
  out.delta = greeks.delta();
  out.gamma = greeks.gamma();
  // QuantLib's theta is per year, here per calendar day; vega and rho are per unit change, here
  // per percentage point.
  out.theta = greeks.theta() / 365.0;
  out.vega = greeks.vega() * 0.01;
  out.rho = greeks.rho() * 0.01;
  return out;
}

}  // namespace qlref
