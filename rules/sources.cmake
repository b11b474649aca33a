# Rule record, rule list and settings file.
