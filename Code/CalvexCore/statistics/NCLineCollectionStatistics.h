// Total, average, variance and standard deviation of a document's answers. The numbers are not
// added here: an arithmetic expression is written from the answers' texts and units and
// evaluated, so unit conversion and precision are the ordinary evaluation's.
#ifndef NUMBERA_CORE_NC_LINE_COLLECTION_STATISTICS_H
#define NUMBERA_CORE_NC_LINE_COLLECTION_STATISTICS_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "NCEvaluator.h"
#include "NCLineCollection.h"
#include "NCStatisticComputation.h"
#include "NSIndexSet.h"

class NCLineCollectionStatistics {
  public:
    NCLineCollectionStatistics() = default;
    NCLineCollectionStatistics(std::shared_ptr<NCLineCollection> lineCollection,
                               std::shared_ptr<NCEvaluator> evaluator);
    NCLineCollectionStatistics(std::shared_ptr<NCLineCollection> lineCollection,
                               const std::shared_ptr<NCEnvironment>& environment);
    // In the collection's own environment.
    explicit NCLineCollectionStatistics(std::shared_ptr<NCLineCollection> lineCollection);

    std::shared_ptr<NCLineCollection> lineCollection() const;
    void setLineCollection(std::shared_ptr<NCLineCollection> lineCollection);
    std::shared_ptr<NCEvaluator> evaluator() const;
    void setEvaluator(std::shared_ptr<NCEvaluator> evaluator);

    // The empty result for an unknown kind, no answers, or percentages mixed with other values.
    std::shared_ptr<NCResult> getStatistic(NCStatisticType kind, const NSIndexSet& indexes);
    std::shared_ptr<NCResult> getStatistic(NCStatisticType kind);
    // The same statistic, to be worked out a step at a time.
    std::unique_ptr<NCStatisticComputation> computation(NCStatisticType kind,
                                                        const NSIndexSet& indexes) const;
    std::unique_ptr<NCStatisticComputation> computation(NCStatisticType kind) const;

  private:
    mutable std::mutex m_mutex;  // the two properties
    std::shared_ptr<NCLineCollection> m_lineCollection;
    std::shared_ptr<NCEvaluator> m_evaluator;
};

#endif
