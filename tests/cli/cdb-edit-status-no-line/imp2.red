;name Imp two
;assert 1
 mov.i 0, 1
