# The writers of a list: plain text, details, JSON, HTML (plain and linked)
# and XML, with the entry details and name colours they share.
target_sources(folvex_core PRIVATE
  writers/EntryDetails.cpp
  writers/HtmlListWriter.cpp
  writers/JsonListWriter.cpp
  writers/LinkedHtmlWriter.cpp
  writers/NameColors.cpp
  writers/TextDetailsWriter.cpp
  writers/TextListWriter.cpp
  writers/XmlListWriter.cpp
)
