# The pages' models, without a toolkit: what each page shows and does, the
# status line's text and its fit, and the session both windows are views of.
target_sources(folvex_core PRIVATE
  sheet/ListEncodingChoice.cpp
  sheet/MakePageModel.cpp
  sheet/PageModel.cpp
  sheet/RulesPageModel.cpp
  sheet/SheetSession.cpp
  sheet/StatusLineFit.cpp
  sheet/StatusLineModel.cpp
)
