-- Loads the package's parts when MUSHclient starts the plugin.
local tessel = {}

function tessel.greet()
  Note("tessel is loaded.")
end

return tessel
