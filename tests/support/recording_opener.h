#pragma once
// Stands in for the browser: records every address it is asked to open.

#include <vector>

#include "about/url_opener.h"

namespace km52t::test {

class RecordingOpener : public UrlOpener {
 public:
  void open(const QUrl& url) override { opened.push_back(url.toString()); }
  std::vector<QString> opened;
};

}  // namespace km52t::test
