#pragma once

#include <QString>
#include <QThread>
#include <atomic>
#include <filesystem>

#include "core/import/basemap_plan.h"

namespace solvane {

// Builds one basemap on its own thread. It touches no scene data: it reads its plan, the tile
// cache and the network and writes the output PNG, and talks to the window only through its
// signals. Cancelling takes effect within a fraction of a second, even inside a slow request,
// and leaves no output behind.
class BasemapWorker : public QThread {
    Q_OBJECT

  public:
    BasemapWorker(const BasemapPlan& plan, std::filesystem::path output,
                  std::filesystem::path cache_dir, QObject* parent = nullptr);

    void cancel() { cancelled_ = true; }

  signals:
    void progress(int done, int total);
    void done(const QString& path);
    void failed(const QString& message);

  protected:
    void run() override;

  private:
    BasemapPlan plan_;
    std::filesystem::path output_;
    std::filesystem::path cache_dir_;
    std::atomic<bool> cancelled_{false};
};

}  // namespace solvane
