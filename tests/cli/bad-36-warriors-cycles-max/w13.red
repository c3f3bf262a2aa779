;name w13
;assert 1
 dat 0, 0
