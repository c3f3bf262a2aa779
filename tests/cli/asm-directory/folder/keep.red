; kept so the folder exists
