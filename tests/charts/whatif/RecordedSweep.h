#pragma once
// A document on the recording engine and a chart window handle, for driving chart sources as the
// engine would: the test calls the source's Begin, OnValue and End itself and reads what the source
// asked of the engine, under which key, and what reached the window.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "app/document/VelmoraDoc.h"
#include "charts/whatif/ChartWindowHandle.h"
#include "charts/whatif/WhatIfDataSource.h"
#include "tests/app/document/RecordingEngine.h"

// A record as the engine stores it: the outputs given, with a value unless flags say otherwise.
inline CValueRecord ValueRecord(std::vector<std::pair<const char16_t*, double>> outputs,
                                unsigned flags = RECORD_FLAG_HAS_VALUE) {
  CValueRecord record;
  for (const auto& [name, value] : outputs) {
    CFieldValue output(name, nullptr, FIELD_TYPE_DOUBLE, 0);
    output.SetDouble(value);
    record.Values().Add(output);
  }
  record.SetFlags(flags);
  return record;
}

class RecordedSweep : public ::testing::Test {
 public:
  struct Delivery {
    std::shared_ptr<IChartDataSource> source;
    int nKey;
  };

  void SetUp() override {
    // Every read answers one double output, which is both the first output and "Volatility".
    script_->record = ValueRecord({{u"Volatility", 0.25}});
    doc_ = std::make_unique<CVelmoraDoc>(std::make_shared<RecordingEngineProvider>(script_));
    ASSERT_TRUE(doc_->CreateEngine());
    window_ = CChartWindowHandle::Make(&receiver_, [this](const std::shared_ptr<IChartDataSource>& source, int nKey) {
      delivered_.push_back({source, nKey});
    });
  }

  // Starts the source and takes the engine's request over; the log then starts empty.
  void Start(const std::shared_ptr<CWhatIfDataSourceBase>& pSource) {
    ASSERT_TRUE(pSource->Start(doc_.get(), window_));
    sink_ = std::move(script_->lastSink);
    ASSERT_EQ(sink_.get(), static_cast<ICalcContinuousSink*>(pSource.get()));
    script_->log.clear();
    script_->written.clear();
  }
  // The engine's delivery of queued calls to the window.
  void Deliver() { QCoreApplication::processEvents(); }

  static std::string Key(int nKey) { return ", key " + std::to_string(nKey) + ")"; }
  static std::string Read(int nKind, const std::string& symbol, const std::string& column, int nFlag, int nKey) {
    return "GetFieldValue(" + std::to_string(nKind) + ", " + symbol + ", " + column + ", flag " +
           std::to_string(nFlag) + Key(nKey);
  }
  static std::string Write(int nKind, const std::string& symbol, const std::string& column, int nKey) {
    return "SetFieldValue(" + std::to_string(nKind) + ", " + symbol + ", " + column + Key(nKey);
  }

  std::shared_ptr<EngineScript> script_ = std::make_shared<EngineScript>();
  std::unique_ptr<CVelmoraDoc> doc_;
  QObject receiver_;
  std::shared_ptr<CChartWindowHandle> window_;
  std::vector<Delivery> delivered_;
  std::shared_ptr<ICalcContinuousSink> sink_;
};
