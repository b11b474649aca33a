# The pages' models, without a toolkit: what each page shows and does, and
# the status line's text.
target_sources(folvex_core PRIVATE
  sheet/ListEncodingChoice.cpp
  sheet/MakePageModel.cpp
  sheet/PageModel.cpp
  sheet/RulesPageModel.cpp
  sheet/StatusLineModel.cpp
)
