;name imp
;assert 1
 mov 0, 1
