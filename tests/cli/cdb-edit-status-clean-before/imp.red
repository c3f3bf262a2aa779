;name Imp
;assert 1
 mov 0, 1
